// The scene: objects with tags, transforms, behaviours and colliders; handles; templates; the
// frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/block_pool.h"
#include "platform/collider_grid.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/services.h"

namespace rf {

class Scene;
class GameObject;
class Behaviour;
class Camera;
struct Collider;

// Slot index and generation; generation 0 is the null id.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNull() const { return generation == 0; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// A handle to a scene object. Reads as not live once the object is removed, also after its slot
// has been reused; safe to test and to remove again.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(Scene* scene, ObjectId id) : scene_(scene), id_(id) {}

  GameObject* Get() const;
  bool IsLive() const { return Get() != nullptr; }
  explicit operator bool() const { return IsLive(); }
  GameObject* operator->() const { return Get(); }
  ObjectId id() const { return id_; }
  Scene* scene() const { return scene_; }
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
    return a.scene_ == b.scene_ && a.id_ == b.id_;
  }

 private:
  Scene* scene_ = nullptr;
  ObjectId id_;
};

// The position, rotation and scale of a scene object, relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  Vec3 localPosition;
  Quat localRotation = Quat::Identity();
  Vec3 localScale{1.0f, 1.0f, 1.0f};

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  // Turns the forward axis toward `point`, keeping the up axis as close to `up` as possible.
  void LookAt(Vec3 point, Vec3 up = Vec3::Up());
  // Post-multiplies the rotation by `degrees` about a local axis (right = local +x).
  void RotateLocal(Vec3 localAxis, float degrees);
  // Pre-multiplies the rotation by `degrees` about a world axis.
  void RotateWorld(Vec3 worldAxis, float degrees);
  // Post-multiplies the rotation by a unit rotation made beforehand (a spin step kept from
  // frame to frame) and keeps the result of unit length.
  void RotateLocalBy(Quat unitStep) {
    const Quat a = localRotation;
    const Quat& b = unitStep;
    Quat q{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
           a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
           a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    // The product of unit rotations is unit up to rounding: one Newton step for 1 / sqrt(n)
    // about n = 1 takes the rounding out again without a square root or a division. A rotation
    // set from outside that is far from unit length is normalised in full.
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    float scale = 1.5f - 0.5f * lengthSquared;
    if (!(std::abs(lengthSquared - 1.0f) < 1e-3f))
      scale = lengthSquared > 0.0f ? 1.0f / std::sqrt(lengthSquared) : 1.0f;
    localRotation = {q.x * scale, q.y * scale, q.z * scale, q.w * scale};
  }

  // Local point to world, and world direction into local (rotation and scale, no translation).
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;
  Vec3 InverseTransformVector(Vec3 worldVector) const;

 private:
  const Transform* parentTransform() const;
  GameObject* owner_;
};

enum class ColliderShape { Box, Sphere };

// Where a collider is in the world, as the physics works it out from its object's transform.
struct ColliderWorld {
  Vec3 min, max;  // bounds
  Vec3 center;
  Vec3 half;     // a box's half size
  Quat inverse;  // a box's inverse rotation
};

// A box or sphere in its object's local frame. Triggers report overlaps; colliders left out of
// ray casts are not on the default layers.
struct Collider {
  ColliderShape shape = ColliderShape::Box;
  Vec3 center;
  Vec3 size{1.0f, 1.0f, 1.0f};
  float radius = 0.5f;
  bool isTrigger = false;
  bool inRaycasts = true;

  GameObject* gameObject() const { return owner; }

 private:
  friend class Scene;
  friend class GameObject;
  friend struct ColliderDeleter;
  GameObject* owner = nullptr;
  BlockPool* pool_ = nullptr;  // where its memory came from
  uint64_t serial = 0;
  bool filedInGrid = false;  // a static collider, filed under the columns of `span`
  ColumnSpan span;
  ColliderWorld world;  // kept from the filing of a static collider on: it never moves
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

struct RaycastHit {
  Vec3 point;
  float distance = 0.0f;
  Collider* collider = nullptr;
  // The object of the body the collider belongs to, else the collider's own object.
  ObjectRef object;
};

// Which hooks a behaviour type overrides; the scene calls only those.
enum HookBits : uint32_t {
  kHookStart = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookUpdate = 1u << 2,
  kHookLateUpdate = 1u << 3,
  kHookOverlay = 1u << 4,
  kHookTrigger = 1u << 5,
};

class Overlay;

// Game code attached to a scene object. The engine calls its hooks; fields are scene values.
class Behaviour {
 public:
  virtual ~Behaviour() = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  ObjectRef objectRef() const;

  // Runs the routine up to its first wait now; the frame resumes it later. It stops for good when
  // this behaviour's object is removed or hidden.
  void StartRoutine(Routine routine);

  // Creation (before the template or scene load returns).
  virtual void Awake() {}
  // First frame: before the first frame hook.
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnOverlay(Overlay&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}

 private:
  friend class Scene;
  friend class GameObject;
  friend struct BehaviourDeleter;
  GameObject* owner_ = nullptr;
  BlockPool* pool_ = nullptr;  // where its memory came from
  uint64_t serial_ = 0;        // registration order: the order hooks run in
  uint32_t hooks_ = 0;
  uint32_t typeSlot_ = 0;   // its type's list in the scene's type index
  uint32_t blockSize_ = 0;  // the size of its block in the pool
  bool started_ = false;
};

// Behaviours and colliders live in their scene's pool; these hand the memory back.
struct BehaviourDeleter {
  void operator()(Behaviour* behaviour) const noexcept {
    BlockPool* pool = behaviour->pool_;
    const size_t size = behaviour->blockSize_;
    behaviour->~Behaviour();
    pool->Free(behaviour, size);
  }
};
struct ColliderDeleter {
  void operator()(Collider* collider) const noexcept {
    BlockPool* pool = collider->pool_;
    collider->~Collider();
    pool->Free(collider, sizeof(Collider));
  }
};
using BehaviourPtr = std::unique_ptr<Behaviour, BehaviourDeleter>;
using ColliderPtr = std::unique_ptr<Collider, ColliderDeleter>;
using BehaviourList = InlineVector<BehaviourPtr, 2>;
using ColliderList = InlineVector<ColliderPtr, 1>;

namespace detail {
// A small number per behaviour type, handed out on first use (for the scene's type index).
uint32_t NextTypeSlot();
}  // namespace detail
template <class T>
uint32_t TypeSlotOf() {
  static const uint32_t slot = detail::NextTypeSlot();
  return slot;
}

template <class T>
constexpr uint32_t HooksOf() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>)
    bits |= kHookStart;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
    bits |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>)
    bits |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>)
    bits |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnOverlay), void (Behaviour::*)(Overlay&)>)
    bits |= kHookOverlay;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Behaviour::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), void (Behaviour::*)(Collider&)>)
    bits |= kHookTrigger;
  return bits;
}

// A handle to a behaviour: null once its object is removed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* behaviour) {  // NOLINT: a behaviour converts to its handle
    if (behaviour != nullptr) {
      owner_ = behaviour->objectRef();
      ptr_ = behaviour;
    }
  }
  T* Get() const { return owner_.IsLive() ? ptr_ : nullptr; }
  bool IsLive() const { return Get() != nullptr; }
  explicit operator bool() const { return IsLive(); }
  T* operator->() const { return Get(); }
  ObjectRef object() const { return owner_; }

 private:
  ObjectRef owner_;
  T* ptr_ = nullptr;
};

// What the renderer draws for an object: a primitive of the front end's, sized and coloured.
enum class Shape {
  None,
  Box,
  Sphere,
  Cylinder,      // axis along local y
  Cone,          // axis along local x, tip at +x
  StraightRail,  // a rail pair along local z across one cell
  CurvedRail,    // a quarter-circle rail pair joining the cell's -z and +x sides
  Coin,          // a flat disc standing in the local x-y plane
  Water,         // a flat translucent slab
  Mesh,          // the object's generated mesh
};

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct Appearance {
  Shape shape = Shape::None;
  Vec3 size{1.0f, 1.0f, 1.0f};
  Vec3 offset;  // local
  Color color;
};

// A scene object. Lives in a slot of its scene; reach it through ObjectRef.
class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  ObjectRef ref() const;
  ObjectId id() const { return id_; }
  const std::string& name() const { return name_; }

  const std::string& tag() const;
  void SetTag(std::string_view tag);
  bool CompareTag(std::string_view tag) const { return this->tag() == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool removed() const { return removed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  ObjectRef parent() const { return parent_; }
  // Re-parents, keeping the world position and rotation when keepWorld is set.
  void SetParent(ObjectRef parent, bool keepWorld = true);
  const std::vector<ObjectRef>& children() const { return children_; }

  template <class T, class... Args>
  T& AddBehaviour(Args&&... args);
  template <class T>
  T* GetBehaviour() const;
  template <class T>
  T* GetBehaviourInChildren() const;
  const BehaviourList& behaviours() const { return behaviours_; }

  Collider& AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger = false);
  Collider& AddSphereCollider(Vec3 center, float radius, bool isTrigger = false);
  const ColliderList& colliders() const { return colliders_; }
  // A body gathers the colliders of its object and children: ray hits name the body's object,
  // and only pairs with a body on one side report trigger contact.
  bool hasBody = false;
  // A promise that this object and its colliders never move once created (maze cells): the
  // physics files their colliders by position instead of testing them one by one.
  bool isStatic = false;

  Appearance appearance;

 private:
  friend class Scene;
  friend class Transform;
  void AttachBehaviour(BehaviourPtr behaviour, uint32_t hooks);
  void UpdateActiveInHierarchy();

  Scene* scene_;
  // What the scene's bookkeeping reads comes first, together.
  ObjectId id_;
  uint32_t tagId_ = 0;  // the scene's number for the tag; 0 is "Untagged"
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool removed_ = false;
  uint64_t serial_ = 0;  // creation order, for finds in a stable order
  ObjectRef parent_;
  std::vector<ObjectRef> children_;
  BehaviourList behaviours_;
  ColliderList colliders_;
  Transform transform_;
  std::string name_;
};

// A named recipe that assembles an object: adds behaviours (with their scene values), colliders,
// children and its look. Instantiating runs every creation hook before it returns.
struct Template {
  std::string name;
  std::function<void(GameObject&)> build;
};
using TemplateRef = const Template*;

struct TimeState {
  double time = 0.0;       // game time at this frame, seconds
  float deltaTime = 0.0f;  // the current frame's duration (the fixed step inside fixed hooks)
  float frameDeltaTime = 0.0f;
  float fixedDeltaTime = 0.02f;
  int64_t frameCount = 0;  // frames begun; the first frame is 1
  int64_t fixedStepCount = 0;
  int targetFrameRate = -1;
  int maxFixedStepsPerFrame = 5;
};

class Scene {
 public:
  explicit Scene(Services services = {}, uint64_t seed = 1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Objects.
  ObjectRef CreateObject(std::string name, ObjectRef parent = {});
  ObjectRef Instantiate(TemplateRef recipe, Vec3 position, Quat rotation = Quat::Identity(),
                        ObjectRef parent = {});
  // Assembles scene content; every creation hook runs after the whole of it exists.
  void Load(const std::function<void(Scene&)>& assemble);
  // Removes the object and its children: out of every find at once, hooks stop, memory goes at
  // the end of the frame. Removing a stale or null handle does nothing.
  void Remove(ObjectRef object);
  GameObject* Get(ObjectId id) const;
  // Visits every live object (not removed; hidden ones included), in slot order.
  template <class Fn>
  void ForEachObject(Fn&& visit) const;

  // Finds. The single find returns the first active object; the list includes hidden ones.
  ObjectRef FindWithTag(std::string_view tag) const;
  std::vector<ObjectRef> FindAllWithTag(std::string_view tag) const;
  size_t CountWithTag(std::string_view tag) const;
  template <class T>
  T* FindBehaviour() const;
  template <class T>
  std::vector<T*> FindBehaviours() const;

  // The single instance of a type within this scene; cleared when its object is removed.
  template <class T>
  T* Instance() const;
  template <class T>
  void SetInstance(T* instance);

  // Templates owned by the scene's content.
  TemplateRef AddTemplate(std::string name, std::function<void(GameObject&)> build);
  TemplateRef FindTemplate(std::string_view name) const;

  // The frame: runs one frame of `deltaTime` seconds with the current input.
  void Step(float deltaTime);

  // Physics.
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
  Camera* mainCamera() const;
  void SetMainCamera(Camera* camera);
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

  // Services.
  InputState& input() { return input_; }
  const InputState& input() const { return input_; }
  const TimeState& time() const { return time_; }
  void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  const Log& log() const { return log_; }
  Overlay& overlay() { return *overlay_; }
  const Services& services() const { return services_; }
  SettingsStore& settings() const { return *services_.settings; }

  // Counts for invariants and tests.
  size_t liveObjectCount() const { return liveObjects_; }
  size_t routineCount() const;
  size_t pendingReleaseCount() const { return pendingRelease_.size(); }

 private:
  friend class GameObject;
  friend class Behaviour;
  struct Slot {
    GameObject* object = nullptr;  // in pool_
    uint32_t generation = 1;
    uint32_t tagStamp = 0;  // counts the object's tag changes: tells its tag entry from old ones
  };
  // The objects with one tag, in creation order. Entries of objects removed or retagged since
  // stay until the list is next compacted; an entry counts while its object is live and still
  // carries the stamp of the entry.
  struct TagEntry {
    uint64_t serial;
    ObjectId id;
    uint32_t stamp;
  };
  struct TagList {
    std::vector<TagEntry> entries;
    size_t live = 0;
    size_t stale = 0;
  };
  uint32_t InternTag(std::string_view tag);
  const TagList* FindTagList(std::string_view tag) const;
  bool Counts(const TagEntry& entry) const;
  void AddToTag(GameObject& object);
  void DropFromTag(uint32_t tag, ObjectId id);
  void RunAwakes(size_t from);
  // Started behaviours with the hook, in registration order, with their objects' slots.
  struct HookEntry {
    Behaviour* behaviour;
    uint32_t slot;
  };
  struct HookList {
    std::vector<HookEntry> items;
    size_t removedSince = 0;
  };
  // Per slot: the object is live (not removed), and active in the hierarchy.
  enum SlotState : uint8_t { kSlotLive = 1, kSlotActive = 2, kSlotRunnable = 3 };
  void SetSlotActive(uint32_t index, bool active) {
    uint8_t& state = slotState_[index];
    state = active ? static_cast<uint8_t>(state | kSlotActive)
                   : static_cast<uint8_t>(state & ~kSlotActive);
  }
  void AddToHooks(const HookEntry& entry);
  struct RoutineEntry {
    Routine::Handle handle;
    Behaviour* owner = nullptr;
    ObjectRef ownerObject;
    double deadline = 0.0;
    int64_t notBeforeFrame = 0;
    bool finished = false;
  };
  struct TriggerPair {
    uint64_t trigger = 0;
    uint64_t other = 0;
    friend bool operator<(const TriggerPair& a, const TriggerPair& b) {
      return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
    }
  };

  ObjectRef NewObject(std::string name, ObjectRef parent);
  void Register(Behaviour* behaviour);
  void RegisterCollider(Collider* collider);
  void OnTagChanged(GameObject& object, uint32_t oldTag);
  void MarkRemoved(GameObject& object);
  void StopRoutinesOf(const GameObject& object);
  void RunStarts();
  void RunFixedStep();
  void RunPhysicsPass();
  template <class Fn>
  void RunHook(HookList& list, Fn&& call);
  void ResumeRoutines();
  void ResumeRoutine(RoutineEntry& entry);
  void ReleaseRemoved();
  void AddRoutine(Behaviour& owner, Routine routine);

  BlockPool pool_;  // first in, last out: everything below may hold blocks of it
  Services services_;
  Random random_;
  Log log_;
  InputState input_;
  TimeState time_;
  double fixedAccumulator_ = 0.0;
  std::unique_ptr<Overlay> overlay_;
  Vec2 screenSize_{720.0f, 1280.0f};
  Ref<Camera> mainCamera_;

  std::vector<Slot> slots_;
  std::vector<uint8_t> slotState_;  // SlotState bits, by slot index
  uint64_t nextBehaviourSerial_ = 1;
  std::vector<uint32_t> freeSlots_;
  std::vector<ObjectId> pendingRelease_;
  size_t liveObjects_ = 0;
  uint64_t nextSerial_ = 1;
  int loadDepth_ = 0;
  std::vector<Behaviour*> pendingAwake_;

  // Tags by number (stable strings), numbers by tag, and each tag's objects in creation order.
  std::deque<std::string> tagNames_;
  std::unordered_map<std::string_view, uint32_t> tagIds_;
  std::vector<TagList> tagLists_;
  // Behaviours by type slot, in creation order; a list with removals is pruned at release.
  std::vector<std::vector<HookEntry>> typeIndex_;
  std::vector<uint8_t> typePrune_;
  std::vector<Ref<Behaviour>> instances_;  // by type slot
  std::vector<std::unique_ptr<Template>> templates_;

  std::vector<HookEntry> pendingStart_;
  std::vector<HookEntry> hiddenStart_;  // not started yet because their objects are hidden
  std::vector<HookEntry> startScratch_;
  uint64_t activations_ = 0;  // objects shown so far (counted when they become active)
  uint64_t activationsSeen_ = 0;
  HookList fixedHooks_, updateHooks_, lateHooks_, overlayHooks_;
  std::vector<RoutineEntry> routines_;
  // Colliders: new ones wait in `unsorted_` until the physics next looks; then static ones are
  // filed in the grid and the others (bodies, anything that moves) kept in `dynamic_`.
  void SortNewColliders() const;
  mutable std::vector<Collider*> unsorted_;
  mutable std::vector<Collider*> dynamic_;
  mutable ColliderGrid static_;
  std::vector<TriggerPair> touching_;  // sorted; pairs that overlapped in the last physics pass
  bool collidersDirty_ = false;
  struct Contact {
    Collider* trigger;
    Collider* other;
  };
  std::vector<Contact> contacts_;            // scratch of the physics pass
  std::vector<size_t> bodyColliders_;        // indices into dynamic_
  std::vector<ColliderWorld> dynamicWorld_;  // scratch of the physics pass, by dynamic_ index
  std::vector<GameObject*> dynamicBody_;
  std::vector<uint8_t> dynamicUsable_;
  std::vector<TriggerPair> nowTouching_;
  std::vector<uint64_t> goneScratch_;     // of ReleaseRemoved
  std::vector<ObjectId> releaseScratch_;  // of ReleaseRemoved
};

// ---- inline ----

inline GameObject* Scene::Get(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size())
    return nullptr;
  const Slot& slot = slots_[id.index];
  if (slot.generation != id.generation || !(slotState_[id.index] & kSlotLive))
    return nullptr;
  return slot.object;
}

inline ObjectRef GameObject::ref() const {
  return ObjectRef(scene_, id_);
}
inline Transform& Behaviour::transform() const {
  return owner_->transform();
}
inline Scene& Behaviour::scene() const {
  return owner_->scene();
}
inline ObjectRef Behaviour::objectRef() const {
  return owner_->ref();
}

inline const std::string& GameObject::tag() const {
  return scene_->tagNames_[tagId_];
}

inline GameObject* ObjectRef::Get() const {
  if (scene_ == nullptr || id_.IsNull())
    return nullptr;
  return scene_->Get(id_);
}

// ---- templates ----

template <class T, class... Args>
T& GameObject::AddBehaviour(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>);
  static_assert(alignof(T) <= BlockPool::kGranule);
  BlockPool& pool = scene_->pool_;
  void* memory = pool.Allocate(sizeof(T));
  T* behaviour = nullptr;
  try {
    behaviour = new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    pool.Free(memory, sizeof(T));
    throw;
  }
  behaviour->pool_ = &pool;
  behaviour->blockSize_ = static_cast<uint32_t>(sizeof(T));
  const uint32_t slot = TypeSlotOf<T>();
  behaviour->typeSlot_ = slot;
  if (slot >= scene_->typeIndex_.size()) {
    scene_->typeIndex_.resize(slot + 1);
    scene_->typePrune_.resize(slot + 1, 0);
  }
  scene_->typeIndex_[slot].push_back({behaviour, id_.index});
  AttachBehaviour(BehaviourPtr(behaviour), HooksOf<T>());
  return *behaviour;
}

template <class T>
T* GameObject::GetBehaviour() const {
  for (const auto& behaviour : behaviours_) {
    if (auto* typed = dynamic_cast<T*>(behaviour.get()))
      return typed;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetBehaviourInChildren() const {
  if (T* own = GetBehaviour<T>())
    return own;
  for (const ObjectRef& child : children_) {
    if (GameObject* object = child.Get()) {
      if (T* found = object->GetBehaviourInChildren<T>())
        return found;
    }
  }
  return nullptr;
}

template <class T>
T* Scene::FindBehaviour() const {
  const uint32_t slot = TypeSlotOf<T>();
  if (slot >= typeIndex_.size())
    return nullptr;
  for (const HookEntry& entry : typeIndex_[slot]) {
    if (slotState_[entry.slot] == kSlotRunnable)
      return static_cast<T*>(entry.behaviour);
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindBehaviours() const {
  std::vector<T*> found;
  const uint32_t slot = TypeSlotOf<T>();
  if (slot >= typeIndex_.size())
    return found;
  for (const HookEntry& entry : typeIndex_[slot]) {
    if (slotState_[entry.slot] & kSlotLive)
      found.push_back(static_cast<T*>(entry.behaviour));
  }
  return found;
}

template <class Fn>
void Scene::ForEachObject(Fn&& visit) const {
  for (const Slot& slot : slots_) {
    const GameObject* object = slot.object;
    if (object != nullptr && !object->removed())
      visit(*object);
  }
}

template <class T>
T* Scene::Instance() const {
  const uint32_t slot = TypeSlotOf<T>();
  if (slot >= instances_.size())
    return nullptr;
  return static_cast<T*>(instances_[slot].Get());
}

template <class T>
void Scene::SetInstance(T* instance) {
  const uint32_t slot = TypeSlotOf<T>();
  if (slot >= instances_.size())
    instances_.resize(slot + 1);
  instances_[slot] = Ref<Behaviour>(instance);
}

}  // namespace rf
