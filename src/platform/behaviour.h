// Game code attached to scene objects, the hooks the engine calls, and handles to behaviours.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/block_pool.h"
#include "platform/object_ref.h"
#include "platform/routine.h"

namespace rf {

class GameObject;
class Scene;
class Transform;
struct Collider;

// Which hooks a behaviour type overrides; the scene calls only those.
enum HookBits : uint8_t {
  kHookStart = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookUpdate = 1u << 2,
  kHookLateUpdate = 1u << 3,
  kHookOverlay = 1u << 4,
  kHookTrigger = 1u << 5,
  // Not a hook: the behaviour is a marker (below), which never starts.
  kMarkerOnly = 1u << 6,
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
  // Small, as every ground cell and coin has one: 32 bytes with the table pointer.
  GameObject* owner_ = nullptr;  // never null once added: its memory came from its scene's pool
  uint64_t serial_ = 0;          // registration order: the order hooks run in
  uint32_t typeSlot_ = 0;        // its type's list in the scene's type index
  // The size of its block in the pool; any size past the pool's largest stands for "larger".
  uint16_t blockSize_ = 0;
  uint8_t hooks_ = 0;
  bool started_ = false;
};

// A behaviour that only marks its object (found with GetBehaviour): it has no hooks and its type
// never gets a frame pass, so it waits for no start. A level marks thousands of cells this way.
class MarkerBehaviour : public Behaviour {};

// Behaviours live in their scene's pool; this hands the memory back.
struct BehaviourDeleter {
  void operator()(Behaviour* behaviour) const noexcept;
};
using BehaviourPtr = std::unique_ptr<Behaviour, BehaviourDeleter>;
// A level's objects have one behaviour at most (a ground cell's marker, a coin's controller):
// one is kept in place, and the few objects with more keep theirs on the heap.
using BehaviourList = InlineVector<BehaviourPtr, 1>;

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
constexpr uint8_t HooksOf() {
  uint8_t bits = 0;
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
  if constexpr (std::is_base_of_v<MarkerBehaviour, T>)
    bits |= kMarkerOnly;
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

}  // namespace rf
