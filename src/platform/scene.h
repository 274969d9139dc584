// The scene: objects with tags, transforms, behaviours and colliders; handles; templates; the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <unordered_map>
#include <vector>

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

  // Local point to world, and world direction into local (rotation and scale, no translation).
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;
  Vec3 InverseTransformVector(Vec3 worldVector) const;

 private:
  const Transform* parentTransform() const;
  GameObject* owner_;
};

enum class ColliderShape { Box, Sphere };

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
  GameObject* owner = nullptr;
  uint64_t serial = 0;
  bool filedInGrid = false;  // a static collider, filed under the columns of `span`
  ColumnSpan span;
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
  GameObject* owner_ = nullptr;
  uint32_t hooks_ = 0;
  bool started_ = false;
};

template <class T>
constexpr uint32_t HooksOf() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>) bits |= kHookStart;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
    bits |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) bits |= kHookUpdate;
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

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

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
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  Collider& AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger = false);
  Collider& AddSphereCollider(Vec3 center, float radius, bool isTrigger = false);
  const std::vector<std::unique_ptr<Collider>>& colliders() const { return colliders_; }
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
  void AttachBehaviour(std::unique_ptr<Behaviour> behaviour, uint32_t hooks);
  void UpdateActiveInHierarchy();

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  uint64_t serial_ = 0;  // creation order, for finds in a stable order
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool removed_ = false;
  Transform transform_;
  ObjectRef parent_;
  std::vector<ObjectRef> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  std::vector<std::unique_ptr<Collider>> colliders_;
};

// A named recipe that assembles an object: adds behaviours (with their scene values), colliders,
// children and its look. Instantiating runs every creation hook before it returns.
struct Template {
  std::string name;
  std::function<void(GameObject&)> build;
};
using TemplateRef = const Template*;

struct TimeState {
  double time = 0.0;          // game time at this frame, seconds
  float deltaTime = 0.0f;     // the current frame's duration (the fixed step inside fixed hooks)
  float frameDeltaTime = 0.0f;
  float fixedDeltaTime = 0.02f;
  int64_t frameCount = 0;     // frames begun; the first frame is 1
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
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };
  struct HookList {
    std::vector<Behaviour*> items;
    size_t removedSince = 0;
  };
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
  void OnTagChanged(GameObject& object, const std::string& oldTag);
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
  std::vector<uint32_t> freeSlots_;
  std::vector<ObjectId> pendingRelease_;
  size_t liveObjects_ = 0;
  uint64_t nextSerial_ = 1;
  int loadDepth_ = 0;
  std::vector<Behaviour*> pendingAwake_;

  // Tag -> objects in creation order.
  std::unordered_map<std::string, std::map<uint64_t, ObjectId>> tagIndex_;
  std::unordered_map<std::type_index, std::vector<Behaviour*>> typeIndex_;
  std::unordered_map<std::type_index, Ref<Behaviour>> instances_;
  std::vector<std::unique_ptr<Template>> templates_;

  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> hiddenStart_;  // not started yet because their objects are hidden
  std::vector<Behaviour*> startScratch_;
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
  std::vector<Contact> contacts_;  // scratch of the physics pass
  std::vector<Collider*> bodyColliders_;
  std::vector<TriggerPair> nowTouching_;
};

// ---- templates ----

template <class T, class... Args>
T& GameObject::AddBehaviour(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>);
  auto behaviour = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *behaviour;
  scene_->typeIndex_[std::type_index(typeid(T))].push_back(&ref);
  AttachBehaviour(std::move(behaviour), HooksOf<T>());
  return ref;
}

template <class T>
T* GameObject::GetBehaviour() const {
  for (const auto& behaviour : behaviours_) {
    if (auto* typed = dynamic_cast<T*>(behaviour.get())) return typed;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetBehaviourInChildren() const {
  if (T* own = GetBehaviour<T>()) return own;
  for (const ObjectRef& child : children_) {
    if (GameObject* object = child.Get()) {
      if (T* found = object->GetBehaviourInChildren<T>()) return found;
    }
  }
  return nullptr;
}

template <class T>
T* Scene::FindBehaviour() const {
  auto it = typeIndex_.find(std::type_index(typeid(T)));
  if (it == typeIndex_.end()) return nullptr;
  for (Behaviour* behaviour : it->second) {
    const GameObject& owner = behaviour->gameObject();
    if (!owner.removed() && owner.activeInHierarchy()) return static_cast<T*>(behaviour);
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindBehaviours() const {
  std::vector<T*> found;
  auto it = typeIndex_.find(std::type_index(typeid(T)));
  if (it == typeIndex_.end()) return found;
  for (Behaviour* behaviour : it->second) {
    if (!behaviour->gameObject().removed()) found.push_back(static_cast<T*>(behaviour));
  }
  return found;
}

template <class Fn>
void Scene::ForEachObject(Fn&& visit) const {
  for (const Slot& slot : slots_) {
    const GameObject* object = slot.object.get();
    if (object != nullptr && !object->removed()) visit(*object);
  }
}

template <class T>
T* Scene::Instance() const {
  auto it = instances_.find(std::type_index(typeid(T)));
  if (it == instances_.end()) return nullptr;
  return static_cast<T*>(it->second.Get());
}

template <class T>
void Scene::SetInstance(T* instance) {
  instances_[std::type_index(typeid(T))] = Ref<Behaviour>(instance);
}

}  // namespace rf
