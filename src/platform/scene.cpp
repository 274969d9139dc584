// The scene: object slots and handles, finds, templates, the frame loop and physics.
#include "platform/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/camera.h"
#include "platform/ui.h"

namespace rf {

namespace detail {
uint32_t NextTypeSlot() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

// ---- handles ----

// ---- transform ----

const Transform* Transform::parentTransform() const {
  GameObject* parent = owner_->parent_.Get();
  return parent != nullptr ? &parent->transform_ : nullptr;
}

Vec3 Transform::position() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localPosition;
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
  if (parent == nullptr)
    return localRotation;
  return parent->rotation() * localRotation;
}

void Transform::SetRotation(Quat world) {
  const Transform* parent = parentTransform();
  localRotation = parent == nullptr ? world : Inverse(parent->rotation()) * world;
}

Vec3 Transform::lossyScale() const {
  const Transform* parent = parentTransform();
  if (parent == nullptr)
    return localScale;
  return Scale(parent->lossyScale(), localScale);
}

void Transform::LookAt(Vec3 point, Vec3 up) {
  SetRotation(LookRotation(point - position(), up));
}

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
  return {scale.x != 0.0f ? rotated.x / scale.x : 0.0f,
          scale.y != 0.0f ? rotated.y / scale.y : 0.0f,
          scale.z != 0.0f ? rotated.z / scale.z : 0.0f};
}

// ---- behaviours ----

void Behaviour::StartRoutine(Routine routine) {
  scene().AddRoutine(*this, std::move(routine));
}

// ---- objects ----

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), transform_(*this), name_(std::move(name)) {}

void GameObject::SetTag(std::string_view tag) {
  if (tag == this->tag())
    return;
  const uint32_t old = tagId_;
  tagId_ = scene_->InternTag(tag);
  ++scene_->slots_[id_.index].tagStamp;
  if (!removed_)
    scene_->OnTagChanged(*this, old);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active)
    return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
  const GameObject* parent = parent_.Get();
  const bool now = activeSelf_ && (parent == nullptr || parent->activeInHierarchy_);
  if (now == activeInHierarchy_)
    return;
  activeInHierarchy_ = now;
  if (!removed_)
    scene_->SetSlotActive(id_.index, now);
  if (now)
    ++scene_->activations_;
  if (!now)
    scene_->StopRoutinesOf(*this);
  for (const ObjectRef& child : children_) {
    if (GameObject* object = child.Get())
      object->UpdateActiveInHierarchy();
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
  if (GameObject* object = parent_.Get())
    object->children_.push_back(ref());
  if (keepWorld) {
    transform_.SetPosition(worldPosition);
    transform_.SetRotation(worldRotation);
  }
  UpdateActiveInHierarchy();
}

void GameObject::AttachBehaviour(BehaviourPtr behaviour, uint32_t hooks) {
  behaviour->owner_ = this;
  behaviour->hooks_ = hooks;
  Behaviour* raw = behaviour.get();
  behaviours_.push_back(std::move(behaviour));
  scene_->Register(raw);
}

Collider& GameObject::AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger) {
  BlockPool& pool = scene_->pool_;
  ColliderPtr collider(new (pool.Allocate(sizeof(Collider))) Collider);
  collider->pool_ = &pool;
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
  slotState_.push_back(0);
  InternTag("Untagged");  // number 0: every object starts with it
}

Scene::~Scene() {
  for (RoutineEntry& entry : routines_) {
    if (entry.handle)
      entry.handle.destroy();
  }
  routines_.clear();
  for (Slot& slot : slots_) {
    if (slot.object == nullptr)
      continue;
    slot.object->~GameObject();
    pool_.Free(slot.object, sizeof(GameObject));
    slot.object = nullptr;
  }
}

// ---- tags ----

uint32_t Scene::InternTag(std::string_view tag) {
  auto it = tagIds_.find(tag);
  if (it != tagIds_.end())
    return it->second;
  const uint32_t id = static_cast<uint32_t>(tagNames_.size());
  tagNames_.emplace_back(tag);
  tagIds_.emplace(std::string_view(tagNames_.back()), id);
  tagLists_.emplace_back();
  return id;
}

const Scene::TagList* Scene::FindTagList(std::string_view tag) const {
  auto it = tagIds_.find(tag);
  return it == tagIds_.end() ? nullptr : &tagLists_[it->second];
}

bool Scene::Counts(const TagEntry& entry) const {
  const Slot& slot = slots_[entry.id.index];
  return slot.generation == entry.id.generation && (slotState_[entry.id.index] & kSlotLive) &&
         slot.tagStamp == entry.stamp;
}

void Scene::AddToTag(GameObject& object) {
  TagList& list = tagLists_[object.tagId_];
  const TagEntry entry{object.serial_, object.id_, slots_[object.id_.index].tagStamp};
  if (list.entries.empty() || list.entries.back().serial < entry.serial) {
    list.entries.push_back(entry);
  } else {
    // An older object takes the tag: it goes to its place in creation order.
    auto at =
        std::lower_bound(list.entries.begin(), list.entries.end(), entry.serial,
                         [](const TagEntry& e, uint64_t serial) { return e.serial < serial; });
    list.entries.insert(at, entry);
  }
  ++list.live;
}

void Scene::DropFromTag(uint32_t tag, ObjectId id) {
  // Called once the object's entry under `tag` no longer counts (removed, or retagged). The
  // newest entry goes at once (an object tagged right after its creation leaves "Untagged").
  TagList& list = tagLists_[tag];
  --list.live;
  if (!list.entries.empty() && list.entries.back().id == id) {
    list.entries.pop_back();
  } else {
    ++list.stale;
  }
  if (list.live == 0) {
    list.entries.clear();
    list.stale = 0;
  } else if (list.stale > list.live && list.stale > 32) {
    std::erase_if(list.entries, [this](const TagEntry& e) { return !Counts(e); });
    list.stale = 0;
  }
}

ObjectRef Scene::NewObject(std::string name, ObjectRef parent) {
  uint32_t index = 0;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    slotState_.push_back(0);
  }
  Slot& slot = slots_[index];
  const ObjectId id{index, slot.generation};
  slot.object = new (pool_.Allocate(sizeof(GameObject))) GameObject(*this, id, std::move(name));
  slotState_[index] = kSlotRunnable;
  GameObject& object = *slot.object;
  object.serial_ = nextSerial_++;
  ++liveObjects_;
  AddToTag(object);
  if (parent.IsLive())
    object.SetParent(parent, false);
  return object.ref();
}

ObjectRef Scene::CreateObject(std::string name, ObjectRef parent) {
  return NewObject(std::move(name), parent);
}

ObjectRef Scene::Instantiate(TemplateRef recipe, Vec3 position, Quat rotation, ObjectRef parent) {
  const size_t awakeFrom = pendingAwake_.size();
  ++loadDepth_;
  ObjectRef root = NewObject(recipe != nullptr ? recipe->name : "object", parent);
  GameObject& object = *root.Get();
  object.transform().SetPosition(position);
  object.transform().SetRotation(rotation);
  if (recipe != nullptr && recipe->build)
    recipe->build(object);
  --loadDepth_;
  if (loadDepth_ == 0)
    RunAwakes(awakeFrom);
  return root;
}

void Scene::Load(const std::function<void(Scene&)>& assemble) {
  const size_t awakeFrom = pendingAwake_.size();
  ++loadDepth_;
  assemble(*this);
  --loadDepth_;
  if (loadDepth_ == 0)
    RunAwakes(awakeFrom);
}

void Scene::RunAwakes(size_t from) {
  // Creation hooks run in creation order; one may instantiate more, which run theirs at once
  // (past the end of this batch, and gone again before the next of this batch runs).
  const size_t to = pendingAwake_.size();
  for (size_t i = from; i < to; ++i) {
    Behaviour* behaviour = pendingAwake_[i];
    if (!behaviour->gameObject().removed())
      behaviour->Awake();
  }
  pendingAwake_.resize(from);
}

void Scene::Register(Behaviour* behaviour) {
  behaviour->serial_ = nextBehaviourSerial_++;
  pendingStart_.push_back({behaviour, behaviour->owner_->id_.index});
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

void Scene::OnTagChanged(GameObject& object, uint32_t oldTag) {
  DropFromTag(oldTag, object.id_);
  AddToTag(object);
}

void Scene::Remove(ObjectRef ref) {
  GameObject* object = ref.scene() == this ? ref.Get() : nullptr;
  if (object == nullptr)
    return;
  MarkRemoved(*object);
}

void Scene::MarkRemoved(GameObject& object) {
  for (const ObjectRef& child : object.children_) {
    if (GameObject* c = child.Get())
      MarkRemoved(*c);
  }
  StopRoutinesOf(object);
  object.removed_ = true;
  slotState_[object.id_.index] = 0;
  DropFromTag(object.tagId_, object.id_);
  --liveObjects_;
  collidersDirty_ = true;
  ++fixedHooks_.removedSince;
  ++updateHooks_.removedSince;
  ++lateHooks_.removedSince;
  ++overlayHooks_.removedSince;
  pendingRelease_.push_back(object.id_);
}

ObjectRef Scene::FindWithTag(std::string_view tag) const {
  const TagList* list = FindTagList(tag);
  if (list == nullptr)
    return {};
  for (const TagEntry& entry : list->entries) {
    if (!Counts(entry))
      continue;
    if (slotState_[entry.id.index] & kSlotActive)
      return ObjectRef(const_cast<Scene*>(this), entry.id);
  }
  return {};
}

std::vector<ObjectRef> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<ObjectRef> found;
  const TagList* list = FindTagList(tag);
  if (list == nullptr || list->live == 0)
    return found;
  found.reserve(list->live);
  for (const TagEntry& entry : list->entries) {
    if (Counts(entry))
      found.emplace_back(const_cast<Scene*>(this), entry.id);
  }
  return found;
}

size_t Scene::CountWithTag(std::string_view tag) const {
  const TagList* list = FindTagList(tag);
  return list == nullptr ? 0 : list->live;
}

TemplateRef Scene::AddTemplate(std::string name, std::function<void(GameObject&)> build) {
  templates_.push_back(std::make_unique<Template>(Template{std::move(name), std::move(build)}));
  return templates_.back().get();
}

TemplateRef Scene::FindTemplate(std::string_view name) const {
  for (const auto& recipe : templates_) {
    if (recipe->name == name)
      return recipe.get();
  }
  return nullptr;
}

Camera* Scene::mainCamera() const {
  return mainCamera_.Get();
}
void Scene::SetMainCamera(Camera* camera) {
  mainCamera_ = Ref<Camera>(camera);
}

// ---- routines ----

void Scene::AddRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle)
    return;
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
    if (e.handle != handle)
      continue;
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
    if (!entry.finished && entry.ownerObject.id() == object.id_)
      entry.finished = true;
  }
}

void Scene::ResumeRoutines() {
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = routines_[i];
    if (entry.finished)
      continue;
    if (!entry.ownerObject.IsLive() || !entry.ownerObject->activeInHierarchy()) {
      entry.finished = true;
      continue;
    }
    if (time_.frameCount < entry.notBeforeFrame)
      continue;
    if (time_.time + 1e-9 < entry.deadline)
      continue;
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
  // Only started behaviours are listed, and the list only changes between hook passes.
  // Behaviours and their objects are fetched a few entries ahead: with thousands of small hooks
  // (coins) the loop is bound by memory, not by the hooks' work.
  constexpr size_t kAhead = 8;
  const size_t count = list.items.size();
  const HookEntry* items = list.items.data();
  const uint8_t* state = slotState_.data();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count)
      __builtin_prefetch(items[i + 2 * kAhead].behaviour);
    if (i + kAhead < count)
      __builtin_prefetch(&items[i + kAhead].behaviour->owner_->transform_);
    const HookEntry& entry = items[i];
    if (state[entry.slot] != kSlotRunnable)
      continue;
    call(*entry.behaviour);
    state = slotState_.data();  // a hook may have created objects
  }
}

void Scene::AddToHooks(const HookEntry& entry) {
  Behaviour* behaviour = entry.behaviour;
  auto add = [&](HookList& list) {
    std::vector<HookEntry>& items = list.items;
    if (items.empty() || items.back().behaviour->serial_ < behaviour->serial_) {
      items.push_back(entry);
      return;
    }
    // Started late (its object was hidden): it goes back to its place in registration order.
    auto at = std::lower_bound(
        items.begin(), items.end(), behaviour->serial_,
        [](const HookEntry& e, uint64_t serial) { return e.behaviour->serial_ < serial; });
    items.insert(at, entry);
  };
  if (behaviour->hooks_ & kHookFixedUpdate)
    add(fixedHooks_);
  if (behaviour->hooks_ & kHookUpdate)
    add(updateHooks_);
  if (behaviour->hooks_ & kHookLateUpdate)
    add(lateHooks_);
  if (behaviour->hooks_ & kHookOverlay)
    add(overlayHooks_);
}

void Scene::RunStarts() {
  // Behaviours of hidden objects wait apart, looked at again only after something was shown.
  if (activations_ != activationsSeen_) {
    activationsSeen_ = activations_;
    pendingStart_.insert(pendingStart_.end(), hiddenStart_.begin(), hiddenStart_.end());
    hiddenStart_.clear();
  }
  std::vector<HookEntry>& starting = startScratch_;
  starting.clear();
  starting.swap(pendingStart_);
  for (const HookEntry& entry : starting) {
    const uint8_t state = slotState_[entry.slot];
    if (!(state & kSlotLive))
      continue;
    if (!(state & kSlotActive)) {
      hiddenStart_.push_back(entry);  // starts when it is shown again
      continue;
    }
    Behaviour* behaviour = entry.behaviour;
    behaviour->started_ = true;
    AddToHooks(entry);
    if (behaviour->hooks_ & kHookStart)
      behaviour->Start();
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
  if (steps == time_.maxFixedStepsPerFrame)
    fixedAccumulator_ = std::min(fixedAccumulator_, step);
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
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
      if (routines_[i].finished) {
        routines_[i].handle.destroy();
      } else {
        routines_[kept++] = routines_[i];
      }
    }
    routines_.resize(kept);
  }
  if (pendingRelease_.empty())
    return;

  // Entries of removed objects go from every list; their slots are not reused before the end of
  // this release, so the slot state tells them apart.
  auto gone = [this](const HookEntry& e) { return !(slotState_[e.slot] & kSlotLive); };
  auto prune = [&](HookList& list) {
    if (list.removedSince == 0)
      return;
    std::erase_if(list.items, gone);
    list.removedSince = 0;
  };
  prune(fixedHooks_);
  prune(updateHooks_);
  prune(lateHooks_);
  prune(overlayHooks_);
  std::erase_if(pendingStart_, gone);
  std::erase_if(hiddenStart_, gone);

  // Serials of the colliders that go, to drop their pairs from the touching list (only needed
  // when something touches).
  std::vector<uint64_t>& goneColliders = goneScratch_;
  goneColliders.clear();
  const bool anyTouching = !touching_.empty();
  auto drop = [&](Collider* c) {
    if (!c->owner->removed_)
      return false;
    if (anyTouching)
      goneColliders.push_back(c->serial);
    return true;
  };
  std::erase_if(unsorted_, drop);
  std::erase_if(dynamic_, drop);

  // One pass over the released objects: out of the grid and their parents' lists, then gone.
  std::vector<ObjectId>& releasing = releaseScratch_;
  releasing.clear();
  releasing.swap(pendingRelease_);
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < releasing.size(); ++i) {
    // Objects, and then their first collider and behaviour, are fetched a few entries ahead.
    if (i + 2 * kAhead < releasing.size())
      __builtin_prefetch(slots_[releasing[i + 2 * kAhead].index].object);
    if (i + kAhead < releasing.size()) {
      const GameObject* ahead = slots_[releasing[i + kAhead].index].object;
      if (!ahead->colliders_.empty())
        __builtin_prefetch(ahead->colliders_[0].get());
      if (!ahead->behaviours_.empty())
        __builtin_prefetch(ahead->behaviours_[0].get());
    }
    const ObjectId id = releasing[i];
    Slot& slot = slots_[id.index];
    GameObject& object = *slot.object;
    for (const auto& collider : object.colliders_) {
      if (!collider->filedInGrid)
        continue;
      static_.Erase(collider.get(), collider->span);
      if (anyTouching)
        goneColliders.push_back(collider->serial);
    }
    for (const auto& behaviour : object.behaviours_)
      typePrune_[behaviour->typeSlot_] = 1;
    if (GameObject* parent = object.parent_.Get()) {
      std::erase(parent->children_, object.ref());
    }
    object.~GameObject();
    pool_.Free(&object, sizeof(GameObject));
    slot.object = nullptr;
    ++slot.generation;
    if (slot.generation == 0)
      slot.generation = 1;
    freeSlots_.push_back(id.index);
  }
  releasing.clear();
  collidersDirty_ = false;
  // One pass per type list, however many of its behaviours went.
  for (size_t type = 0; type < typePrune_.size(); ++type) {
    if (typePrune_[type] == 0)
      continue;
    typePrune_[type] = 0;
    std::erase_if(typeIndex_[type], gone);
  }
  if (anyTouching) {
    std::sort(goneColliders.begin(), goneColliders.end());
    std::erase_if(touching_, [&](const TriggerPair& p) {
      return std::binary_search(goneColliders.begin(), goneColliders.end(), p.trigger) ||
             std::binary_search(goneColliders.begin(), goneColliders.end(), p.other);
    });
  }
}

// ---- physics ----

namespace {

// The collider's placement from its object's transform.
ColliderWorld WorldOf(const Collider& collider) {
  const Transform& t = collider.gameObject()->transform();
  const Vec3 scale = t.lossyScale();
  ColliderWorld world;
  world.center = t.TransformPoint(collider.center);
  if (collider.shape == ColliderShape::Sphere) {
    const float r =
        collider.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    world.min = world.center - Vec3{r, r, r};
    world.max = world.center + Vec3{r, r, r};
    return world;
  }
  const Quat rotation = t.rotation();
  const Vec3 half = Scale(collider.size, scale) * 0.5f;
  const Vec3 ax = rotation * Vec3{half.x, 0, 0};
  const Vec3 ay = rotation * Vec3{0, half.y, 0};
  const Vec3 az = rotation * Vec3{0, 0, half.z};
  const Vec3 extent{std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
                    std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
                    std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
  world.min = world.center - extent;
  world.max = world.center + extent;
  world.half = half;
  world.inverse = Inverse(rotation);
  return world;
}

bool Overlaps(const Collider& a, const ColliderWorld& wa, const Collider& b,
              const ColliderWorld& wb) {
  if (a.shape == ColliderShape::Sphere && b.shape == ColliderShape::Sphere) {
    const float ra = (wa.max.x - wa.min.x) * 0.5f, rb = (wb.max.x - wb.min.x) * 0.5f;
    return Distance(wa.center, wb.center) < ra + rb;
  }
  if (a.shape == ColliderShape::Sphere || b.shape == ColliderShape::Sphere) {
    const bool aIsSphere = a.shape == ColliderShape::Sphere;
    const ColliderWorld& sb = aIsSphere ? wa : wb;
    const ColliderWorld& bb = aIsSphere ? wb : wa;
    const float r = (sb.max.x - sb.min.x) * 0.5f;
    const Vec3 c = (sb.min + sb.max) * 0.5f;
    const Vec3 nearest{std::clamp(c.x, bb.min.x, bb.max.x), std::clamp(c.y, bb.min.y, bb.max.y),
                       std::clamp(c.z, bb.min.z, bb.max.z)};
    return SqrLength(nearest - c) < r * r;
  }
  return wa.min.x < wb.max.x && wb.min.x < wa.max.x && wa.min.y < wb.max.y && wb.min.y < wa.max.y &&
         wa.min.z < wb.max.z && wb.min.z < wa.max.z;
}

// The nearest ancestor-or-self that is a body, or null.
GameObject* BodyOf(GameObject* object) {
  for (GameObject* o = object; o != nullptr; o = o->parent().Get()) {
    if (o->hasBody)
      return o;
  }
  return nullptr;
}

bool Usable(const Collider& collider) {
  const GameObject* owner = collider.gameObject();
  return !owner->removed() && owner->activeInHierarchy();
}

// Distance along the ray to the collider, or a negative number for a miss.
float RayDistance(const Ray& ray, const Collider& collider, const ColliderWorld& world) {
  if (collider.shape == ColliderShape::Sphere) {
    const float r = (world.max.x - world.min.x) * 0.5f;
    const Vec3 c = (world.min + world.max) * 0.5f;
    const Vec3 oc = ray.origin - c;
    const float half = Dot(oc, ray.direction);
    const float disc = half * half - (SqrLength(oc) - r * r);
    if (disc < 0.0f)
      return -1.0f;
    const float root = std::sqrt(disc);
    float d = -half - root;
    if (d < 0.0f)
      d = -half + root;
    return d;
  }
  // Slab test in the collider's local frame (handles rotation and scale).
  const Vec3 half = world.half;
  const Vec3 o = world.inverse * (ray.origin - world.center);
  const Vec3 d = world.inverse * ray.direction;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(ds[axis]) < 1e-12f) {
      if (os[axis] < -hs[axis] || os[axis] > hs[axis])
        return -1.0f;
      continue;
    }
    float t0 = (-hs[axis] - os[axis]) / ds[axis];
    float t1 = (hs[axis] - os[axis]) / ds[axis];
    if (t0 > t1)
      std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit)
      return -1.0f;
  }
  if (exit < 0.0f)
    return -1.0f;
  return enter >= 0.0f ? enter : 0.0f;
}

}  // namespace

void Scene::SortNewColliders() const {
  // A whole level's colliders can wait here: their objects are fetched a few entries ahead.
  constexpr size_t kAhead = 8;
  const size_t count = unsorted_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count)
      __builtin_prefetch(unsorted_[i + 2 * kAhead]);
    if (i + kAhead < count)
      __builtin_prefetch(unsorted_[i + kAhead]->owner);
    Collider* collider = unsorted_[i];
    GameObject* owner = collider->owner;
    if (owner->removed_)
      continue;
    if (owner->isStatic && BodyOf(owner) == nullptr) {
      collider->world = WorldOf(*collider);
      collider->span = ColumnSpan::Of(collider->world.min, collider->world.max);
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
  auto consider = [&](Collider* collider, const ColliderWorld& world) {
    const float d = RayDistance(ray, *collider, world);
    if (d < 0.0f || d > maxDistance || d >= best)
      return;
    // Equal distances go to the collider made first, whichever list it is in.
    if (d == best && bestCollider != nullptr && bestCollider->serial < collider->serial)
      return;
    best = d;
    bestCollider = collider;
  };
  for (Collider* collider : dynamic_) {
    if (!collider->inRaycasts || !Usable(*collider))
      continue;
    consider(collider, WorldOf(*collider));
  }
  static_.WalkRay(ray.origin, ray.direction, maxDistance,
                  [&](const std::vector<Collider*>& column, float enter) {
                    if (enter > best)
                      return false;  // nothing further on can be nearer
                    for (Collider* collider : column) {
                      if (!collider->inRaycasts || !Usable(*collider))
                        continue;
                      consider(collider, collider->world);
                    }
                    return true;
                  });
  if (bestCollider == nullptr)
    return false;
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
  // meet only moving ones, found through the grid. Nothing moves while the pairs are gathered,
  // so each moving collider's placement is worked out once.
  SortNewColliders();
  std::vector<Contact>& contacts = contacts_;
  contacts.clear();
  dynamicWorld_.resize(dynamic_.size());
  dynamicBody_.resize(dynamic_.size());
  dynamicUsable_.resize(dynamic_.size());
  // Only pairs with a body count, so every pair has a body collider on one side: walk those.
  bodyColliders_.clear();
  for (size_t i = 0; i < dynamic_.size(); ++i) {
    Collider* c = dynamic_[i];
    dynamicUsable_[i] = Usable(*c);
    if (!dynamicUsable_[i])
      continue;
    dynamicWorld_[i] = WorldOf(*c);
    dynamicBody_[i] = BodyOf(c->gameObject());
    if (dynamicBody_[i] != nullptr)
      bodyColliders_.push_back(i);
  }
  auto add = [&](Contact contact) {
    // A pair can be met twice (two body colliders, or a static one in several columns).
    for (const Contact& c : contacts) {
      if (c.trigger == contact.trigger && c.other == contact.other)
        return;
    }
    contacts.push_back(contact);
  };
  for (size_t m : bodyColliders_) {
    Collider* mover = dynamic_[m];
    GameObject* moverBody = dynamicBody_[m];
    const ColliderWorld& moverWorld = dynamicWorld_[m];
    static_.ForEachIn(ColumnSpan::Of(moverWorld.min, moverWorld.max), [&](Collider* fixed) {
      if (!fixed->isTrigger && !mover->isTrigger)
        return;
      if (!Usable(*fixed) || !Overlaps(*fixed, fixed->world, *mover, moverWorld))
        return;
      add(fixed->isTrigger ? Contact{fixed, mover} : Contact{mover, fixed});
    });
    for (size_t o = 0; o < dynamic_.size(); ++o) {
      Collider* other = dynamic_[o];
      if (other == mover || (!mover->isTrigger && !other->isTrigger))
        continue;
      if (!dynamicUsable_[o])
        continue;
      GameObject* otherBody = dynamicBody_[o];
      if (otherBody == moverBody)
        continue;
      // The trigger side: the one that is a trigger; of two triggers, the one without a body,
      // else the older one.
      Collider* trigger = mover;
      if (!mover->isTrigger) {
        trigger = other;
      } else if (other->isTrigger) {
        if (otherBody == nullptr || other->serial < mover->serial)
          trigger = other;
      }
      if (!Overlaps(*mover, moverWorld, *other, dynamicWorld_[o]))
        continue;
      add({trigger, trigger == mover ? other : mover});
    }
  }

  std::vector<TriggerPair>& now = nowTouching_;
  now.clear();
  for (const Contact& c : contacts)
    now.push_back({c.trigger->serial, c.other->serial});
  std::sort(now.begin(), now.end());

  auto deliver = [](Collider* to, Collider& other, bool entered) {
    GameObject* object = to->gameObject();
    const ObjectRef ref = object->ref();
    for (size_t i = 0; i < object->behaviours().size(); ++i) {
      if (!ref.IsLive() || !object->activeInHierarchy())
        return;
      Behaviour& behaviour = *object->behaviours()[i];
      if (!(behaviour.hooks_ & kHookTrigger))
        continue;
      if (entered)
        behaviour.OnTriggerEnter(other);
      if (!ref.IsLive() || !object->activeInHierarchy())
        return;
      behaviour.OnTriggerStay(other);
    }
  };
  for (const Contact& c : contacts) {
    if (!Usable(*c.trigger) || !Usable(*c.other))
      continue;
    const bool entered = !std::binary_search(touching_.begin(), touching_.end(),
                                             TriggerPair{c.trigger->serial, c.other->serial});
    deliver(c.trigger, *c.other, entered);
    if (Usable(*c.trigger) && Usable(*c.other))
      deliver(c.other, *c.trigger, entered);
  }
  touching_.swap(now);
}

}  // namespace rf
