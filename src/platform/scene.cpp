// The scene: object slots and handles, finds, templates, the frame loop and physics.
#include "platform/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/camera.h"
#include "platform/ui.h"

namespace rf {

// ---- handles ----

GameObject* ObjectRef::Get() const {
  if (scene_ == nullptr || id_.IsNull()) return nullptr;
  return scene_->Get(id_);
}

// ---- transform ----

const Transform* Transform::parentTransform() const {
  GameObject* parent = owner_->parent_.Get();
  return parent != nullptr ? &parent->transform_ : nullptr;
}

Vec3 Transform::position() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr) return localPosition;
  return parent->TransformPoint(localPosition);
}

void Transform::SetPosition(Vec3 world) {
  const Transform* parent = parentTransform();
  if (parent == nullptr) {
    localPosition = world;
    return;
  }
  const Vec3 scale = parent->lossyScale();
  const Vec3 rotated = Inverse(parent->rotation()) * (world - parent->position());
  localPosition = {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
                   scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
                   scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

Quat Transform::rotation() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr) return localRotation;
  return parent->rotation() * localRotation;
}

void Transform::SetRotation(Quat world) {
  const Transform* parent = parentTransform();
  localRotation = parent == nullptr ? world : Inverse(parent->rotation()) * world;
}

Vec3 Transform::lossyScale() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr) return localScale;
  return Scale(parent->lossyScale(), localScale);
}

void Transform::LookAt(Vec3 point, Vec3 up) { SetRotation(LookRotation(point - position(), up)); }

void Transform::RotateLocal(Vec3 localAxis, float degrees) {
  localRotation = Normalized(localRotation * AngleAxis(degrees, localAxis));
}

void Transform::RotateWorld(Vec3 worldAxis, float degrees) {
  SetRotation(Normalized(AngleAxis(degrees, worldAxis) * rotation()));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  return Inverse(rotation()) * worldDirection;
}

Vec3 Transform::InverseTransformVector(Vec3 worldVector) const {
  const Vec3 rotated = Inverse(rotation()) * worldVector;
  const Vec3 scale = lossyScale();
  return {scale.x != 0.0f ? rotated.x / scale.x : 0.0f, scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
          scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

// ---- behaviours ----

Transform& Behaviour::transform() const { return owner_->transform(); }
Scene& Behaviour::scene() const { return owner_->scene(); }
ObjectRef Behaviour::objectRef() const { return owner_->ref(); }

void Behaviour::StartRoutine(Routine routine) { scene().AddRoutine(*this, std::move(routine)); }

// ---- objects ----

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)), transform_(*this) {}

ObjectRef GameObject::ref() const { return ObjectRef(scene_, id_); }

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  if (!removed_) scene_->OnTagChanged(*this, old);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
  const GameObject* parent = parent_.Get();
  const bool now = activeSelf_ && (parent == nullptr || parent->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) ++scene_->activations_;
  if (!now) scene_->StopRoutinesOf(*this);
  for (const ObjectRef& child : children_) {
    if (GameObject* object = child.Get()) object->UpdateActiveInHierarchy();
  }
}

void GameObject::SetParent(ObjectRef parent, bool keepWorld) {
  const Vec3 worldPosition = transform_.position();
  const Quat worldRotation = transform_.rotation();
  if (GameObject* old = parent_.Get()) {
    auto& siblings = old->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), ref()), siblings.end());
  }
  parent_ = parent;
  if (GameObject* object = parent_.Get()) object->children_.push_back(ref());
  if (keepWorld) {
    transform_.SetPosition(worldPosition);
    transform_.SetRotation(worldRotation);
  }
  UpdateActiveInHierarchy();
}

void GameObject::AttachBehaviour(std::unique_ptr<Behaviour> behaviour, uint32_t hooks) {
  behaviour->owner_ = this;
  behaviour->hooks_ = hooks;
  Behaviour* raw = behaviour.get();
  behaviours_.push_back(std::move(behaviour));
  scene_->Register(raw);
}

Collider& GameObject::AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger) {
  auto collider = std::make_unique<Collider>();
  collider->shape = ColliderShape::Box;
  collider->center = center;
  collider->size = size;
  collider->isTrigger = isTrigger;
  collider->owner = this;
  Collider& ref = *collider;
  colliders_.push_back(std::move(collider));
  scene_->RegisterCollider(&ref);
  return ref;
}

Collider& GameObject::AddSphereCollider(Vec3 center, float radius, bool isTrigger) {
  Collider& collider = AddBoxCollider(center, {radius * 2, radius * 2, radius * 2}, isTrigger);
  collider.shape = ColliderShape::Sphere;
  collider.radius = radius;
  return collider;
}

// ---- scene ----

Scene::Scene(Services services, uint64_t seed)
    : services_(WithLocalDefaults(std::move(services))),
      random_(seed),
      overlay_(std::make_unique<Overlay>()) {
  slots_.emplace_back();  // slot 0 is never used, so no live id has index 0
}

Scene::~Scene() {
  for (RoutineEntry& entry : routines_) {
    if (entry.handle) entry.handle.destroy();
  }
  routines_.clear();
}

GameObject* Scene::Get(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[id.index];
  if (slot.generation != id.generation || !slot.object || slot.object->removed_) return nullptr;
  return slot.object.get();
}

ObjectRef Scene::NewObject(std::string name, ObjectRef parent) {
  uint32_t index = 0;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  const ObjectId id{index, slot.generation};
  slot.object = std::make_unique<GameObject>(*this, id, std::move(name));
  GameObject& object = *slot.object;
  object.serial_ = nextSerial_++;
  ++liveObjects_;
  tagIndex_[object.tag_].emplace(object.serial_, id);
  if (parent.IsLive()) object.SetParent(parent, false);
  return object.ref();
}

ObjectRef Scene::CreateObject(std::string name, ObjectRef parent) {
  return NewObject(std::move(name), parent);
}

ObjectRef Scene::Instantiate(TemplateRef recipe, Vec3 position, Quat rotation, ObjectRef parent) {
  ++loadDepth_;
  ObjectRef root = NewObject(recipe != nullptr ? recipe->name : "object", parent);
  GameObject& object = *root.Get();
  object.transform().SetPosition(position);
  object.transform().SetRotation(rotation);
  if (recipe != nullptr && recipe->build) recipe->build(object);
  --loadDepth_;
  if (loadDepth_ == 0) {
    // Creation hooks run in creation order; one may instantiate more, which run theirs at once.
    std::vector<Behaviour*> awaking;
    awaking.swap(pendingAwake_);
    for (Behaviour* behaviour : awaking) {
      if (!behaviour->gameObject().removed()) behaviour->Awake();
    }
  }
  return root;
}

void Scene::Load(const std::function<void(Scene&)>& assemble) {
  ++loadDepth_;
  assemble(*this);
  --loadDepth_;
  if (loadDepth_ == 0) {
    std::vector<Behaviour*> awaking;
    awaking.swap(pendingAwake_);
    for (Behaviour* behaviour : awaking) {
      if (!behaviour->gameObject().removed()) behaviour->Awake();
    }
  }
}

void Scene::Register(Behaviour* behaviour) {
  if (behaviour->hooks_ & kHookFixedUpdate) fixedHooks_.items.push_back(behaviour);
  if (behaviour->hooks_ & kHookUpdate) updateHooks_.items.push_back(behaviour);
  if (behaviour->hooks_ & kHookLateUpdate) lateHooks_.items.push_back(behaviour);
  if (behaviour->hooks_ & kHookOverlay) overlayHooks_.items.push_back(behaviour);
  pendingStart_.push_back(behaviour);
  if (loadDepth_ > 0) {
    pendingAwake_.push_back(behaviour);
  } else {
    behaviour->Awake();
  }
}

void Scene::RegisterCollider(Collider* collider) {
  collider->serial = nextSerial_++;
  unsorted_.push_back(collider);
}

void Scene::OnTagChanged(GameObject& object, const std::string& oldTag) {
  auto old = tagIndex_.find(oldTag);
  if (old != tagIndex_.end()) old->second.erase(object.serial_);
  tagIndex_[object.tag_].emplace(object.serial_, object.id_);
}

void Scene::Remove(ObjectRef ref) {
  GameObject* object = ref.scene() == this ? ref.Get() : nullptr;
  if (object == nullptr) return;
  MarkRemoved(*object);
}

void Scene::MarkRemoved(GameObject& object) {
  for (const ObjectRef& child : object.children_) {
    if (GameObject* c = child.Get()) MarkRemoved(*c);
  }
  StopRoutinesOf(object);
  auto tag = tagIndex_.find(object.tag_);
  if (tag != tagIndex_.end()) tag->second.erase(object.serial_);
  object.removed_ = true;
  --liveObjects_;
  collidersDirty_ = true;
  ++fixedHooks_.removedSince;
  ++updateHooks_.removedSince;
  ++lateHooks_.removedSince;
  ++overlayHooks_.removedSince;
  pendingRelease_.push_back(object.id_);
}

ObjectRef Scene::FindWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(std::string(tag));
  if (it == tagIndex_.end()) return {};
  for (const auto& [serial, id] : it->second) {
    GameObject* object = Get(id);
    if (object != nullptr && object->activeInHierarchy()) return object->ref();
  }
  return {};
}

std::vector<ObjectRef> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<ObjectRef> found;
  auto it = tagIndex_.find(std::string(tag));
  if (it == tagIndex_.end()) return found;
  found.reserve(it->second.size());
  for (const auto& [serial, id] : it->second) found.emplace_back(const_cast<Scene*>(this), id);
  return found;
}

size_t Scene::CountWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(std::string(tag));
  return it == tagIndex_.end() ? 0 : it->second.size();
}

TemplateRef Scene::AddTemplate(std::string name, std::function<void(GameObject&)> build) {
  templates_.push_back(std::make_unique<Template>(Template{std::move(name), std::move(build)}));
  return templates_.back().get();
}

TemplateRef Scene::FindTemplate(std::string_view name) const {
  for (const auto& recipe : templates_) {
    if (recipe->name == name) return recipe.get();
  }
  return nullptr;
}

Camera* Scene::mainCamera() const { return mainCamera_.Get(); }
void Scene::SetMainCamera(Camera* camera) { mainCamera_ = Ref<Camera>(camera); }

// ---- routines ----

void Scene::AddRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return;
  if (owner.gameObject().removed() || !owner.gameObject().activeInHierarchy()) {
    handle.destroy();
    return;
  }
  RoutineEntry entry;
  entry.handle = handle;
  entry.owner = &owner;
  entry.ownerObject = owner.objectRef();
  routines_.push_back(entry);
  ResumeRoutine(routines_.back());
}

void Scene::ResumeRoutine(RoutineEntry& entry) {
  // The entry may move while the routine runs (it can start routines itself): work on a copy.
  Routine::Handle handle = entry.handle;
  handle.resume();
  const double now = time_.time;
  const int64_t frame = time_.frameCount;
  for (RoutineEntry& e : routines_) {
    if (e.handle != handle) continue;
    if (handle.done()) {
      e.finished = true;
    } else {
      e.deadline = now + static_cast<double>(handle.promise().pendingWait);
      e.notBeforeFrame = frame + 1;
    }
    break;
  }
}

void Scene::StopRoutinesOf(const GameObject& object) {
  for (RoutineEntry& entry : routines_) {
    if (!entry.finished && entry.ownerObject.id() == object.id_) entry.finished = true;
  }
}

void Scene::ResumeRoutines() {
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = routines_[i];
    if (entry.finished) continue;
    if (!entry.ownerObject.IsLive() || !entry.ownerObject->activeInHierarchy()) {
      entry.finished = true;
      continue;
    }
    if (time_.frameCount < entry.notBeforeFrame) continue;
    if (time_.time + 1e-9 < entry.deadline) continue;
    ResumeRoutine(entry);
  }
}

size_t Scene::routineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const RoutineEntry& e) { return !e.finished; }));
}

// ---- the frame ----

template <class Fn>
void Scene::RunHook(HookList& list, Fn&& call) {
  const size_t count = list.items.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* behaviour = list.items[i];
    if (behaviour == nullptr || !behaviour->started_) continue;
    const GameObject& owner = behaviour->gameObject();
    if (owner.removed_ || !owner.activeInHierarchy_) continue;
    call(*behaviour);
  }
}

void Scene::RunStarts() {
  // Behaviours of hidden objects wait apart, looked at again only after something was shown.
  if (activations_ != activationsSeen_) {
    activationsSeen_ = activations_;
    pendingStart_.insert(pendingStart_.end(), hiddenStart_.begin(), hiddenStart_.end());
    hiddenStart_.clear();
  }
  std::vector<Behaviour*>& starting = startScratch_;
  starting.clear();
  starting.swap(pendingStart_);
  for (Behaviour* behaviour : starting) {
    GameObject& owner = behaviour->gameObject();
    if (owner.removed_) continue;
    if (!owner.activeInHierarchy_) {
      hiddenStart_.push_back(behaviour);  // starts when it is shown again
      continue;
    }
    behaviour->started_ = true;
    if (behaviour->hooks_ & kHookStart) behaviour->Start();
  }
}

void Scene::RunFixedStep() {
  ++time_.fixedStepCount;
  time_.deltaTime = time_.fixedDeltaTime;
  RunHook(fixedHooks_, [](Behaviour& b) { b.FixedUpdate(); });
  RunPhysicsPass();
}

void Scene::Step(float deltaTime) {
  ++time_.frameCount;
  time_.time += static_cast<double>(deltaTime);
  time_.frameDeltaTime = deltaTime;
  time_.deltaTime = deltaTime;

  RunStarts();

  fixedAccumulator_ += static_cast<double>(deltaTime);
  const double step = static_cast<double>(time_.fixedDeltaTime);
  int steps = 0;
  while (fixedAccumulator_ + 1e-9 >= step && steps < time_.maxFixedStepsPerFrame) {
    fixedAccumulator_ -= step;
    RunFixedStep();
    ++steps;
  }
  if (steps == time_.maxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, step);
  time_.deltaTime = deltaTime;

  RunHook(updateHooks_, [](Behaviour& b) { b.Update(); });
  ResumeRoutines();
  RunHook(lateHooks_, [](Behaviour& b) { b.LateUpdate(); });
  overlay_->Clear();
  RunHook(overlayHooks_, [this](Behaviour& b) { b.OnOverlay(*overlay_); });
  ReleaseRemoved();
}

void Scene::ReleaseRemoved() {
  // Finished routines go first: their frames may belong to behaviours released below.
  if (std::any_of(routines_.begin(), routines_.end(), [](const auto& e) { return e.finished; })) {
    std::vector<RoutineEntry> kept;
    kept.reserve(routines_.size());
    for (RoutineEntry& entry : routines_) {
      if (entry.finished) {
        entry.handle.destroy();
      } else {
        kept.push_back(entry);
      }
    }
    routines_.swap(kept);
  }
  if (pendingRelease_.empty()) return;

  auto prune = [](HookList& list) {
    if (list.removedSince == 0) return;
    std::erase_if(list.items, [](Behaviour* b) { return b->gameObject().removed_; });
    list.removedSince = 0;
  };
  prune(fixedHooks_);
  prune(updateHooks_);
  prune(lateHooks_);
  prune(overlayHooks_);
  std::erase_if(pendingStart_, [](Behaviour* b) { return b->gameObject().removed_; });
  std::erase_if(hiddenStart_, [](Behaviour* b) { return b->gameObject().removed_; });
  if (collidersDirty_) {
    std::vector<uint64_t> gone;
    auto drop = [&](Collider* c) {
      if (!c->owner->removed_) return false;
      gone.push_back(c->serial);
      return true;
    };
    std::erase_if(unsorted_, drop);
    std::erase_if(dynamic_, drop);
    for (const ObjectId& id : pendingRelease_) {
      for (const auto& collider : slots_[id.index].object->colliders_) {
        if (!collider->filedInGrid) continue;
        static_.Erase(collider.get(), collider->span);
        gone.push_back(collider->serial);
      }
    }
    std::sort(gone.begin(), gone.end());
    std::erase_if(touching_, [&](const TriggerPair& p) {
      return std::binary_search(gone.begin(), gone.end(), p.trigger) ||
             std::binary_search(gone.begin(), gone.end(), p.other);
    });
    collidersDirty_ = false;
  }

  std::vector<ObjectId> releasing;
  releasing.swap(pendingRelease_);
  std::vector<std::vector<Behaviour*>*> touchedTypes;
  for (const ObjectId& id : releasing) {
    Slot& slot = slots_[id.index];
    GameObject& object = *slot.object;
    for (const auto& behaviour : object.behaviours_) {
      const Behaviour& released = *behaviour;
      auto typed = typeIndex_.find(std::type_index(typeid(released)));
      if (typed != typeIndex_.end()) touchedTypes.push_back(&typed->second);
    }
    if (GameObject* parent = object.parent_.Get()) {
      std::erase(parent->children_, object.ref());
    }
  }
  // One pass per type list, however many of its behaviours go.
  std::sort(touchedTypes.begin(), touchedTypes.end());
  touchedTypes.erase(std::unique(touchedTypes.begin(), touchedTypes.end()), touchedTypes.end());
  for (std::vector<Behaviour*>* list : touchedTypes) {
    std::erase_if(*list, [](Behaviour* b) { return b->gameObject().removed_; });
  }
  for (const ObjectId& id : releasing) {
    Slot& slot = slots_[id.index];
    slot.object.reset();
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(id.index);
  }
}

// ---- physics ----

namespace {

struct WorldBox {
  Vec3 min, max;
};

WorldBox BoundsOf(const Collider& collider) {
  const Transform& t = collider.gameObject()->transform();
  const Vec3 scale = t.lossyScale();
  const Vec3 center = t.TransformPoint(collider.center);
  if (collider.shape == ColliderShape::Sphere) {
    const float r = collider.radius *
                    std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return {center - Vec3{r, r, r}, center + Vec3{r, r, r}};
  }
  const Quat rotation = t.rotation();
  const Vec3 half = Scale(collider.size, scale) * 0.5f;
  const Vec3 ax = rotation * Vec3{half.x, 0, 0};
  const Vec3 ay = rotation * Vec3{0, half.y, 0};
  const Vec3 az = rotation * Vec3{0, 0, half.z};
  const Vec3 extent{std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
                    std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
                    std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
  return {center - extent, center + extent};
}

bool Overlaps(const Collider& a, const Collider& b) {
  if (a.shape == ColliderShape::Sphere && b.shape == ColliderShape::Sphere) {
    const Transform& ta = a.gameObject()->transform();
    const Transform& tb = b.gameObject()->transform();
    const WorldBox ba = BoundsOf(a), bb = BoundsOf(b);
    const float ra = (ba.max.x - ba.min.x) * 0.5f, rb = (bb.max.x - bb.min.x) * 0.5f;
    return Distance(ta.TransformPoint(a.center), tb.TransformPoint(b.center)) < ra + rb;
  }
  if (a.shape == ColliderShape::Sphere || b.shape == ColliderShape::Sphere) {
    const Collider& sphere = a.shape == ColliderShape::Sphere ? a : b;
    const Collider& box = a.shape == ColliderShape::Sphere ? b : a;
    const WorldBox sb = BoundsOf(sphere);
    const float r = (sb.max.x - sb.min.x) * 0.5f;
    const Vec3 c = (sb.min + sb.max) * 0.5f;
    const WorldBox bb = BoundsOf(box);
    const Vec3 nearest{std::clamp(c.x, bb.min.x, bb.max.x), std::clamp(c.y, bb.min.y, bb.max.y),
                       std::clamp(c.z, bb.min.z, bb.max.z)};
    return SqrLength(nearest - c) < r * r;
  }
  const WorldBox ba = BoundsOf(a), bb = BoundsOf(b);
  return ba.min.x < bb.max.x && bb.min.x < ba.max.x && ba.min.y < bb.max.y &&
         bb.min.y < ba.max.y && ba.min.z < bb.max.z && bb.min.z < ba.max.z;
}

// The nearest ancestor-or-self that is a body, or null.
GameObject* BodyOf(GameObject* object) {
  for (GameObject* o = object; o != nullptr; o = o->parent().Get()) {
    if (o->hasBody) return o;
  }
  return nullptr;
}

bool Usable(const Collider& collider) {
  const GameObject* owner = collider.gameObject();
  return !owner->removed() && owner->activeInHierarchy();
}

// Distance along the ray to the collider, or a negative number for a miss.
float RayDistance(const Ray& ray, const Collider& collider) {
  const Transform& t = collider.gameObject()->transform();
  if (collider.shape == ColliderShape::Sphere) {
    const WorldBox b = BoundsOf(collider);
    const float r = (b.max.x - b.min.x) * 0.5f;
    const Vec3 c = (b.min + b.max) * 0.5f;
    const Vec3 oc = ray.origin - c;
    const float half = Dot(oc, ray.direction);
    const float disc = half * half - (SqrLength(oc) - r * r);
    if (disc < 0.0f) return -1.0f;
    const float root = std::sqrt(disc);
    float d = -half - root;
    if (d < 0.0f) d = -half + root;
    return d;
  }
  // Slab test in the collider's local frame (handles rotation and scale).
  const Vec3 scale = t.lossyScale();
  const Vec3 half = Scale(collider.size, scale) * 0.5f;
  const Vec3 center = t.TransformPoint(collider.center);
  const Quat inverse = Inverse(t.rotation());
  const Vec3 o = inverse * (ray.origin - center);
  const Vec3 d = inverse * ray.direction;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(ds[axis]) < 1e-12f) {
      if (os[axis] < -hs[axis] || os[axis] > hs[axis]) return -1.0f;
      continue;
    }
    float t0 = (-hs[axis] - os[axis]) / ds[axis];
    float t1 = (hs[axis] - os[axis]) / ds[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return -1.0f;
  }
  if (exit < 0.0f) return -1.0f;
  return enter >= 0.0f ? enter : 0.0f;
}

}  // namespace

void Scene::SortNewColliders() const {
  for (Collider* collider : unsorted_) {
    GameObject* owner = collider->owner;
    if (owner->removed_) continue;
    if (owner->isStatic && BodyOf(owner) == nullptr) {
      const WorldBox box = BoundsOf(*collider);
      collider->span = ColumnSpan::Of(box.min, box.max);
      collider->filedInGrid = true;
      static_.Insert(collider, collider->span);
    } else {
      dynamic_.push_back(collider);
    }
  }
  unsorted_.clear();
}

bool Scene::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  SortNewColliders();
  float best = std::numeric_limits<float>::infinity();
  Collider* bestCollider = nullptr;
  auto consider = [&](Collider* collider) {
    if (!collider->inRaycasts || !Usable(*collider)) return;
    const float d = RayDistance(ray, *collider);
    if (d < 0.0f || d > maxDistance || d >= best) return;
    // Equal distances go to the collider made first, whichever list it is in.
    if (d == best && bestCollider != nullptr && bestCollider->serial < collider->serial) return;
    best = d;
    bestCollider = collider;
  };
  for (Collider* collider : dynamic_) consider(collider);
  static_.WalkRay(ray.origin, ray.direction, maxDistance,
                  [&](const std::vector<Collider*>& column, float enter) {
                    if (enter > best) return false;  // nothing further on can be nearer
                    for (Collider* collider : column) consider(collider);
                    return true;
                  });
  if (bestCollider == nullptr) return false;
  hit.collider = bestCollider;
  hit.distance = best;
  hit.point = ray.origin + ray.direction * best;
  GameObject* body = BodyOf(bestCollider->gameObject());
  hit.object = (body != nullptr ? body : bestCollider->gameObject())->ref();
  return true;
}

void Scene::RunPhysicsPass() {
  // Gather every overlapping pair first, then call the hooks, checking each object again. A pair
  // needs a trigger on one side and a body on one side; static colliders have no body, so they
  // meet only moving ones, found through the grid.
  SortNewColliders();
  std::vector<Contact>& contacts = contacts_;
  contacts.clear();
  // Only pairs with a body count, so every pair has a body collider on one side: walk those.
  bodyColliders_.clear();
  for (Collider* c : dynamic_) {
    if (Usable(*c) && BodyOf(c->gameObject()) != nullptr) bodyColliders_.push_back(c);
  }
  auto add = [&](Contact contact) {
    // A pair can be met twice (two body colliders, or a static one in several columns).
    for (const Contact& c : contacts) {
      if (c.trigger == contact.trigger && c.other == contact.other) return;
    }
    contacts.push_back(contact);
  };
  for (Collider* mover : bodyColliders_) {
    GameObject* moverBody = BodyOf(mover->gameObject());
    const WorldBox box = BoundsOf(*mover);
    static_.ForEachIn(ColumnSpan::Of(box.min, box.max), [&](Collider* fixed) {
      if (!fixed->isTrigger && !mover->isTrigger) return;
      if (!Usable(*fixed) || !Overlaps(*fixed, *mover)) return;
      add(fixed->isTrigger ? Contact{fixed, mover} : Contact{mover, fixed});
    });
    for (Collider* other : dynamic_) {
      if (other == mover || (!mover->isTrigger && !other->isTrigger)) continue;
      if (!Usable(*other)) continue;
      GameObject* otherBody = BodyOf(other->gameObject());
      if (otherBody == moverBody) continue;
      // The trigger side: the one that is a trigger; of two triggers, the one without a body,
      // else the older one.
      Collider* trigger = mover;
      if (!mover->isTrigger) {
        trigger = other;
      } else if (other->isTrigger) {
        if (otherBody == nullptr || other->serial < mover->serial) trigger = other;
      }
      if (!Overlaps(*mover, *other)) continue;
      add({trigger, trigger == mover ? other : mover});
    }
  }

  std::vector<TriggerPair>& now = nowTouching_;
  now.clear();
  for (const Contact& c : contacts) now.push_back({c.trigger->serial, c.other->serial});
  std::sort(now.begin(), now.end());

  auto deliver = [](Collider* to, Collider& other, bool entered) {
    GameObject* object = to->gameObject();
    const ObjectRef ref = object->ref();
    for (size_t i = 0; i < object->behaviours().size(); ++i) {
      if (!ref.IsLive() || !object->activeInHierarchy()) return;
      Behaviour& behaviour = *object->behaviours()[i];
      if (!(behaviour.hooks_ & kHookTrigger)) continue;
      if (entered) behaviour.OnTriggerEnter(other);
      if (!ref.IsLive() || !object->activeInHierarchy()) return;
      behaviour.OnTriggerStay(other);
    }
  };
  for (const Contact& c : contacts) {
    if (!Usable(*c.trigger) || !Usable(*c.other)) continue;
    const bool entered =
        !std::binary_search(touching_.begin(), touching_.end(), TriggerPair{c.trigger->serial,
                                                                            c.other->serial});
    deliver(c.trigger, *c.other, entered);
    if (Usable(*c.trigger) && Usable(*c.other)) deliver(c.other, *c.trigger, entered);
  }
  touching_.swap(now);
}

}  // namespace rf
