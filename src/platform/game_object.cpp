// Scene objects: tags, the active flag, parents, behaviours and colliders.
#include "platform/game_object.h"

#include "platform/scene.h"

namespace rf {

GameObject::GameObject(Scene& scene, ObjectId id, uint32_t nameId)
    : scene_(&scene), id_(id), nameId_(nameId) {}

void GameObject::SetAppearance(const Appearance& look) {
  lookId_ = scene_->looks_.Intern(look);
  // The version goes up even when the look is the same as before.
  ++scene_->contentVersion_;
}

void GameObject::SetTag(std::string_view tag) {
  SetTag(scene_->InternTag(tag));
}

void GameObject::SetTag(TagNumber tag) {
  if (tag == tagId_)
    return;
  const uint32_t old = tagId_;
  tagId_ = tag;
  // The slot moves on to the next stamp while the scene is handed the one before: at 4, the slot
  // becomes 5 and OnTagChanged gets 4.
  const uint32_t oldStamp = scene_->slots_[id_.index].tagStamp++;
  if (!removed_)
    scene_->OnTagChanged(*this, old, oldStamp);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active)
    return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
  const GameObject* parent = scene_->ParentOf(*this);
  const bool now = activeSelf_ && (parent == nullptr || parent->activeInHierarchy_);
  // An unchanged state ends the recursion here, since the descendants depend on this object only
  // through activeInHierarchy_. A child switched off itself thus shields its whole subtree.
  if (now == activeInHierarchy_)
    return;
  // Set before the loop below, because each child reads its parent's flag.
  activeInHierarchy_ = now;
  ++scene_->contentVersion_;
  if (!removed_)
    scene_->SetSlotActive(id_.index, now);
  if (now)
    ++scene_->activations_;
  if (!now)
    scene_->StopRoutinesOf(*this);
  for (const ObjectId child : children_) {
    if (GameObject* object = scene_->Get(child))
      object->UpdateActiveInHierarchy();
  }
}

void GameObject::SetParent(ObjectRef parent, bool keepWorld) {
  Vec3 worldPosition;
  Quat worldRotation;
  // The world pose is read while the old parent is still linked and written back once the new one
  // is.
  if (keepWorld) {
    worldPosition = transform_.position();
    worldRotation = transform_.rotation();
  }
  if (GameObject* old = scene_->ParentOf(*this)) {
    old->children_.erase(id_);
  }
  // A null reference or one into another scene leaves the object without a parent, stored as slot
  // 0.
  GameObject* object = parent.scene() == scene_ ? parent.Get() : nullptr;
  ++scene_->contentVersion_;
  parentSlot_ = object != nullptr ? object->id_.index : 0;
  if (object != nullptr)
    object->children_.push_back(ObjectId(id_));
  if (keepWorld) {
    transform_.SetPosition(worldPosition);
    transform_.SetRotation(worldRotation);
  }
  UpdateActiveInHierarchy();
}

void GameObject::AttachBehaviour(BehaviourPtr behaviour, uint8_t hooks) {
  // BehaviourDeleter reaches the pool through owner_, so it is set before anything else.
  behaviour->owner_ = this;
  behaviour->hooks_ = hooks;
  // The pointer is taken before the move empties `behaviour`.
  Behaviour* raw = behaviour.get();
  behaviours_.push_back(std::move(behaviour));
  scene_->Register(raw);
}

Collider& GameObject::AddCollider(ColliderShape shape, const LocalShape& local, bool isTrigger) {
  BlockPool& pool = scene_->pool_;
  ColliderPtr collider(new (pool.Allocate(sizeof(Collider))) Collider);
  collider->owner = this;  // first: the deleter finds the pool through it
  collider->shape = shape;
  collider->localShape_ = scene_->AddShape(local);
  collider->isTrigger = isTrigger;
  // The collider lives in its pool block, so this reference outlasts the move of its owning
  // pointer. Registration comes last, when shape and trigger flag are set.
  Collider& ref = *collider;
  colliders_.push_back(std::move(collider));
  scene_->RegisterCollider(&ref);
  return ref;
}

Collider& GameObject::AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger) {
  return AddCollider(ColliderShape::Box, {center, size}, isTrigger);
}

void BehaviourDeleter::operator()(Behaviour* behaviour) const noexcept {
  // Called while the owner is being destroyed: its scene is still there.
  BlockPool& pool = behaviour->owner_->scene().pool_;
  // The size must be read before the destructor ends the object's life; it is stored per behaviour
  // because derived classes differ in size.
  const size_t size = behaviour->blockSize_;
  behaviour->~Behaviour();
  pool.Free(behaviour, size);
}

// Colliders are constructed directly in pool blocks, so they may not need stricter alignment than
// the pool's granule.
static_assert(alignof(Collider) <= BlockPool::kGranule);

void ColliderDeleter::operator()(Collider* collider) const noexcept {
  // Called while the owner is being destroyed: its scene is still there.
  Scene& scene = collider->owner->scene();
  // The entry is keyed by the collider's address, which the pool may hand out again, so it must go
  // before the block is freed.
  if (collider->placedAside)
    scene.asidePlacements_.erase(collider);
  scene.pool_.Free(collider, sizeof(Collider));
}

Collider& GameObject::AddSphereCollider(Vec3 center, float radius, bool isTrigger) {
  // The size is the sphere's enclosing cube: a radius of 0.5 gives 1 x 1 x 1.
  return AddCollider(ColliderShape::Sphere, {center, {radius * 2, radius * 2, radius * 2}, radius},
                     isTrigger);
}

}  // namespace rf
