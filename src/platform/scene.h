// The scene: the objects, finds by tag and type, templates, the frame, routines and physics.
// The pieces it is made of have headers of their own: object_ref.h, transform.h, collider.h,
// behaviour.h and game_object.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/appearance.h"
#include "platform/behaviour.h"
#include "platform/block_pool.h"
#include "platform/collider.h"
#include "platform/collider_grid.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object_ref.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/transform.h"

namespace rf {

class Camera;
class Overlay;
class SettingsStore;
struct Services;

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
  Scene();
  explicit Scene(Services services, uint64_t seed = 1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Objects.
  ObjectRef CreateObject(std::string_view name, ObjectRef parent = {});
  ObjectRef Instantiate(TemplateRef recipe, Vec3 position, Quat rotation = Quat::Identity(),
                        ObjectRef parent = {});
  // Assembles scene content; every creation hook runs after the whole of it exists.
  void Load(const std::function<void(Scene&)>& assemble);
  // Removes the object and its children: out of every find at once, hooks stop, memory goes at
  // the end of the frame. Removing a stale or null handle does nothing.
  void Remove(ObjectRef object);
  // Removes every object with the tag, as removing each of FindAllWithTag's in turn would, in
  // one pass: for a level's teardown.
  void RemoveAllWithTag(std::string_view tag);
  // Frees the objects removed so far, with their behaviours and colliders, and their slots,
  // without waiting for the end of the frame: for a caller that has just removed a great many (a
  // level's teardown, before the next level is built) and holds no pointer into them. Their
  // handles read "not live"; the hook and start lists being walked further up the stack keep
  // their length, with the entries of the freed objects pointing nowhere until the frame ends.
  // Inside a load, its creation hooks or the physics pass, which hold pointers to objects,
  // nothing is freed early.
  void FreeRemoved();
  // Hints from a caller about to make `objects` more objects (a level's builder), or to give
  // that many the tag: the tables that grow with them take the room at once, instead of doubling
  // on the way and holding two copies while they do. A hint that falls short costs no more than
  // none.
  void ReserveObjects(size_t objects);
  void ReserveTag(TagNumber tag, size_t objects);
  GameObject* Get(ObjectId id) const;
  // Visits every live object (not removed; hidden ones included), in slot order.
  template <class Fn>
  void ForEachObject(Fn&& visit) const;

  // Finds. The single find returns the first active object; the list includes hidden ones.
  ObjectRef FindWithTag(std::string_view tag) const;
  std::vector<ObjectRef> FindAllWithTag(std::string_view tag) const;
  size_t CountWithTag(std::string_view tag) const;
  // The tag's number, the same for the scene's whole life (a new tag gets one here).
  TagNumber TagNumberOf(std::string_view tag) { return InternTag(tag); }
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
  // A frame pass does the frame's work of every behaviour of type T in one go, where a frame
  // hook each would cost a call per behaviour. Passes run once a frame, in the order added, right
  // after the frame hooks; adding a pass for a type that has one already does nothing.
  using FramePass = void (*)(Scene&);
  template <class T>
  void AddFramePass(FramePass pass);
  // For a type with a frame pass: visits its behaviours whose frame hooks this frame would run
  // (started, their objects active), in creation order. The visit must not create behaviours.
  template <class T, class Fn>
  void ForEachRunning(Fn&& visit);
  // What a frame pass keeps from one frame to the next: one T per scene, made on first use,
  // dropped with the scene after its objects.
  template <class T>
  T& PassState();

  // Physics.
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
  // The colliders the last ray cast measured its distance to.
  size_t lastRaycastTests() const { return lastRaycastTests_; }
  // Numbers the coming ray casts from `number` on (they count up from 1 at the start): lets a
  // check reach the end of the count without casting billions of rays.
  void NumberRaysFrom(uint32_t number) { rayNumber_ = number - 1; }
  // Numbers the colliders made from now on from `number` on (above every collider's now): lets a
  // check reach the end of their count too.
  void NumberCollidersFrom(uint32_t number) { nextColliderSerial_ = number; }
  // The grid of static colliders, as far as the physics has filed them.
  const ColliderGrid& staticColliders() const { return static_; }
  // The local shapes the colliders have, each kept once, counted as they are now.
  const LocalShapes& filedLocalShapes() const;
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
  const Services& services() const { return *services_; }
  SettingsStore& settings() const;

  // The distinct looks of the objects made so far.
  const LookTable& looks() const { return looks_; }

  // Counts for invariants and tests.
  size_t liveObjectCount() const { return liveObjects_; }
  size_t routineCount() const;
  size_t pendingReleaseCount() const { return pendingRelease_.size(); }
  // Object slots made so far, in use or free: the most objects there have been at once, with
  // those removed and not yet released.
  size_t slotCount() const { return slots_.size() - 1; }
  // Bytes of the scene's pool held by live objects, their behaviours and colliders (and by
  // removed ones not freed yet), and the most it has held.
  size_t pooledBytes() const { return pool_.bytesInUse(); }
  size_t pooledBytesPeak() const { return pool_.peakBytesInUse(); }
  // Bytes held by the scene's tables beside its objects (their capacity, not their use).
  struct TableBytes {
    size_t slots = 0;      // the slot table: one slot per object there has been at once
    size_t release = 0;    // the lists of the removal and the release
    size_t tags = 0;       // the tag lists
    size_t types = 0;      // the type index
    size_t starts = 0;     // behaviours waiting for their start
    size_t hooks = 0;      // the hook lists and the frame passes' lists
    size_t colliders = 0;  // the colliders waiting to be filed, and the moving ones
  };
  TableBytes tableBytes() const;
  // Counts the changes to which objects there are and how they stand: objects made or removed,
  // shown or hidden, re-tagged or re-parented, given a look. While it stays the same so do the
  // live objects, their tags, parents, activity and looks; static objects never move, so what a
  // reader worked out from the static ones still holds. `uniqueId` tells scenes
  // apart, also one made where another was before.
  uint64_t contentVersion() const { return contentVersion_; }
  uint64_t uniqueId() const { return uniqueId_; }

 private:
  friend class GameObject;
  friend class Behaviour;
  friend struct ColliderDeleter;
  friend struct Collider;
  friend struct BehaviourDeleter;
  friend class Transform;
  struct Slot {
    union {
      GameObject* object = nullptr;  // in pool_, while the slot is not free
      uint32_t nextFree;             // in a free slot: the free slot taken after it (0: none)
    };
    uint32_t generation = 1;
    // Counts the tag changes of the slot's objects and the slot's reuses: tells the tag entry of
    // the object in the slot now from every older one.
    uint32_t tagStamp = 0;
  };
  // The objects with one tag, in creation order. Entries of objects removed or retagged since
  // stay until the list is next compacted; an entry counts while its object is live and still
  // carries the stamp of the entry.
  struct TagEntry {
    uint32_t slot;
    uint32_t stamp;
  };
  struct TagList {
    std::vector<TagEntry> entries;
    size_t live = 0;
    size_t stale = 0;
    uint64_t newestSerial = 0;  // of the newest object listed since the list was last empty
  };
  uint32_t InternTag(std::string_view tag);
  const TagList* FindTagList(std::string_view tag) const;
  bool Counts(const TagEntry& entry) const;
  void AddToTag(GameObject& object);
  void InsertInCreationOrder(TagList& list, const TagEntry& entry, uint64_t serial);
  // Drops the entries that no longer count.
  void CompactTagList(TagList& list);
  // Called once the object's entry under `tag`, made with `stamp`, no longer counts.
  void DropFromTag(uint32_t tag, uint32_t slot, uint32_t stamp);
  ObjectRef RefOf(const TagEntry& entry) const;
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
  // Per slot: the object is live (not removed), and active in the hierarchy; or the slot is free.
  enum SlotState : uint8_t { kSlotLive = 1, kSlotActive = 2, kSlotRunnable = 3, kSlotFree = 4 };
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

  ObjectRef NewObject(uint32_t nameId, ObjectRef parent);
  // The object's parent while it is live, else null.
  GameObject* ParentOf(const GameObject& object) const;
  uint32_t InternName(std::string_view name);
  void Register(Behaviour* behaviour);
  void RegisterCollider(Collider* collider);
  void OnTagChanged(GameObject& object, uint32_t oldTag, uint32_t oldStamp);
  void MarkRemoved(GameObject& object);
  // The object and its children leave the finds and wait for release; NoteRemovals then tells
  // the hook lists and the physics, once for any number of removals.
  void MarkRemovedTree(GameObject& object);
  void NoteRemovals();
  void StopRoutinesOf(const GameObject& object);
  void RunStarts();
  void RunFixedStep();
  void RunPhysicsPass();
  template <class Fn>
  void RunHook(HookList& list, Fn&& call);
  void ResumeRoutines();
  void ResumeRoutine(RoutineEntry& entry);
  void ReleaseRemoved();
  // Parts of the release: colliders leave the physics, removed objects' memory goes.
  void BeginColliderRelease();
  void DropRemovedColliders();
  void FreeRemovedObject(GameObject& object, bool unfiled);
  // Frees the objects of `freeing`, none with a collider in the grid, lowest address first.
  void FreeInAddressOrder(const std::vector<ObjectId>& freeing);
  static constexpr size_t kOrderedFreeFrom = 1024;
  // The web page goes without: its download is counted in bytes, and its boards are small.
#if defined(__EMSCRIPTEN__)
  static constexpr bool kFreesInAddressOrder = false;
#else
  static constexpr bool kFreesInAddressOrder = true;
#endif
  static constexpr size_t kOrderedFreeBatch = size_t{1} << 16;
  // Fetches what freeing the objects a few places after `i` in `releasing` will read.
  void PrefetchReleaseAhead(const std::vector<ObjectId>& releasing, size_t i) const;
  // Fetches the first collider and behaviour of an object about to be freed (none for null).
  static void PrefetchPiecesOf(const GameObject* object);
  void ReleaseSlot(uint32_t index);
  void EndColliderRelease();
  void PruneTypeIndex();
  // After a release much larger than a level usually makes, the lists it grew give their
  // memory back; the lists of ordinary levels keep theirs, so that their frames allocate nothing.
  void HandBackOversizedLists();
  void AddRoutine(Behaviour& owner, Routine routine);

  BlockPool pool_;  // first in, last out: everything below may hold blocks of it
  std::unique_ptr<const Services> services_;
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
  // The free slots, newest first, linked through the slots themselves.
  uint32_t freeSlot_ = 0;
  std::vector<ObjectId> pendingRelease_;
  std::vector<uint32_t> removeScratch_;  // of RemoveAllWithTag
  size_t liveObjects_ = 0;
  uint64_t nextSerial_ = 1;
  uint64_t contentVersion_ = 0;
  const uint64_t uniqueId_;
  int loadDepth_ = 0;
  // Loads, creation hook runs and physics passes under way: each holds pointers to objects.
  int freeHolds_ = 0;
  std::vector<Behaviour*> pendingAwake_;

  // Tags by number (stable strings), numbers by tag, and each tag's objects in creation order.
  std::deque<std::string> tagNames_;
  std::unordered_map<std::string_view, uint32_t> tagIds_;
  std::vector<TagList> tagLists_;
  // The tag RemoveAllWithTag is emptying: its list is cleared at the end, not compacted on the way.
  uint32_t tagBeingEmptied_ = UINT32_MAX;
  // Object names by number and numbers by name: objects carry a number, as names come from a
  // small set (the templates' and the game's own objects').
  std::deque<std::string> objectNames_;
  std::unordered_map<std::string_view, uint32_t> nameIds_;
  LookTable looks_;
  // Behaviours by type slot, in creation order; a list with removals is pruned at release. A
  // type's list is made at its first find and kept from then on: the types no find asks for (a
  // level's cell markers and coins) have no entries.
  mutable std::vector<std::vector<HookEntry>> typeIndex_;
  mutable std::vector<uint8_t> typeIndexed_;
  mutable std::vector<uint8_t> typePrune_;
  const std::vector<HookEntry>& TypeIndexOf(uint32_t type) const;
  // The live objects' behaviours of the type, in creation order.
  void CollectOfType(uint32_t type, std::vector<HookEntry>& found) const;
  std::vector<Ref<Behaviour>> instances_;  // by type slot
  std::vector<std::unique_ptr<Template>> templates_;

  std::vector<HookEntry> pendingStart_;
  std::vector<HookEntry> hiddenStart_;  // not started yet because their objects are hidden
  std::vector<HookEntry> startScratch_;
  uint64_t activations_ = 0;  // objects shown so far (counted when they become active)
  uint64_t activationsSeen_ = 0;
  HookList fixedHooks_, updateHooks_, lateHooks_, overlayHooks_;
  // A frame pass with its type's started behaviours, kept like the hook lists.
  struct FramePassEntry {
    FramePass pass;
    uint32_t type;
    HookList running;
  };
  void AddFramePassOf(uint32_t type, FramePass pass);
  HookList* RunningOf(uint32_t type);
  std::vector<FramePassEntry> framePasses_;
  std::vector<std::shared_ptr<void>> passStates_;  // by type slot
  std::vector<RoutineEntry> routines_;
  // Colliders: new ones wait in `unsorted_` until the physics next looks; then static ones are
  // filed in the grid and the others (bodies, anything that moves) kept in `dynamic_`.
  void SortNewColliders() const;
  // Static colliders of removed objects leave the grid in one sweep when many were removed; the
  // first `unfiledReleases_` objects waiting for release have none filed any more.
  void UnfileRemovedInBulk() const;
  // For the release: unfiles in bulk if that pays, and returns how many of the objects waiting
  // for release (from the first) have no collider left in the grid.
  size_t UnfileReleased();
  mutable std::vector<Collider*> unsorted_;
  mutable std::vector<Collider*> dynamic_;
  mutable ColliderGrid static_;
  // The placements of the filed colliders placed aside: those that do not follow from their
  // centre and local shape.
  mutable std::unordered_map<const Collider*, ColliderWorld> asidePlacements_;
  void PlaceAside(Collider& collider) const;
  // The nearest ancestor-or-self that is a body, or null.
  GameObject* BodyOf(GameObject* object) const;
  // Fills `hit` for the collider met at `distance` along the ray; false when none was.
  bool Report(const Ray& ray, float distance, Collider* collider, RaycastHit& hit) const;
  void PutAside(Collider& collider, ColliderWorld world) const;
  // A filed collider's half size as its local shape gives it (a sphere's radius on every axis).
  Vec3 FiledHalf(const Collider& collider) const;
  // The local shapes of the colliders.
  mutable LocalShapes localShapes_;
  // The number of a collider's local shape, counting the shapes in use first when due.
  uint32_t AddShape(const LocalShape& shape) const;
  void CountShapes(bool forgetUnused) const;
  // Hands the object's colliders back to the pool, reading none of them unless one placed aside
  // may be among them: at a level's teardown their lines are long out of the cache.
  void ReleaseColliders(GameObject& object);
  // A static collider's placement as the physics worked it out at its filing.
  ColliderWorld FiledWorld(const Collider& collider) const;
  // The grid columns it is filed under, as worked out at its filing.
  ColumnSpan FiledSpan(const Collider& collider) const;
  // Distance along the ray to a static collider, or a negative number for a miss: the same as
  // testing its placement as worked out at the filing.
  float FiledRayDistance(const Ray& ray, const Collider& collider) const;
  mutable size_t unfiledReleases_ = 0;
  // The number of the last ray cast: a static collider filed under several columns that the ray
  // crosses is tested only the first time (it is stamped with the ray's number).
  mutable uint32_t rayNumber_ = 0;
  // The next ray cast's number; when the count runs out it starts again at 1, with the stamp of
  // every filed collider cleared, so that no old stamp can match a new number.
  uint32_t NextRayNumber() const;
  mutable size_t lastRaycastTests_ = 0;
  // The next collider's number (0 once the count has run out), and the numbering again of every
  // collider, in the same order, from 1 on.
  uint32_t nextColliderSerial_ = 1;
  void RenumberColliders();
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
  std::vector<uint64_t> goneScratch_;      // of ReleaseRemoved
  std::vector<uint64_t> touchingScratch_;  // of ReleaseRemoved
  std::vector<ObjectId> releaseScratch_;   // of ReleaseRemoved
  bool anyTouching_ = false;               // of the release under way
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

inline const std::string& GameObject::name() const {
  return scene_->objectNames_[nameId_];
}

inline const Appearance& GameObject::appearance() const {
  return scene_->looks_[lookId_];
}

inline GameObject* Scene::ParentOf(const GameObject& object) const {
  const uint32_t slot = object.parentSlot_;
  return slot != 0 && (slotState_[slot] & kSlotLive) ? slots_[slot].object : nullptr;
}

inline ObjectRef GameObject::parent() const {
  const GameObject* parent = scene_->ParentOf(*this);
  return parent != nullptr ? parent->ref() : ObjectRef();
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
  static_assert(!std::is_base_of_v<MarkerBehaviour, T> || HooksOf<T>() == kMarkerOnly,
                "a marker has no hooks");
  BlockPool& pool = scene_->pool_;
  void* memory = pool.Allocate(sizeof(T));
  T* behaviour = nullptr;
  try {
    behaviour = new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    pool.Free(memory, sizeof(T));
    throw;
  }
  behaviour->owner_ = this;  // first: the deleter finds the pool through it
  static_assert(BlockPool::kLargest < UINT16_MAX);
  behaviour->blockSize_ = static_cast<uint16_t>(std::min(sizeof(T), BlockPool::kLargest + 1));
  const uint32_t slot = TypeSlotOf<T>();
  behaviour->typeSlot_ = slot;
  if (slot < scene_->typeIndexed_.size() && scene_->typeIndexed_[slot] != 0)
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
  for (const ObjectId child : children_) {
    if (GameObject* object = scene_->Get(child)) {
      if (T* found = object->GetBehaviourInChildren<T>())
        return found;
    }
  }
  return nullptr;
}

template <class T>
T* Scene::FindBehaviour() const {
  for (const HookEntry& entry : TypeIndexOf(TypeSlotOf<T>())) {
    if (slotState_[entry.slot] == kSlotRunnable)
      return static_cast<T*>(entry.behaviour);
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindBehaviours() const {
  std::vector<T*> found;
  for (const HookEntry& entry : TypeIndexOf(TypeSlotOf<T>())) {
    if (slotState_[entry.slot] & kSlotLive)
      found.push_back(static_cast<T*>(entry.behaviour));
  }
  return found;
}

template <class T>
void Scene::AddFramePass(FramePass pass) {
  static_assert(!std::is_base_of_v<MarkerBehaviour, T>, "a marker has no frame pass");
  AddFramePassOf(TypeSlotOf<T>(), pass);
}

template <class T, class Fn>
void Scene::ForEachRunning(Fn&& visit) {
  HookList* running = RunningOf(TypeSlotOf<T>());
  if (running == nullptr)
    return;
  const std::vector<HookEntry>& list = running->items;
  const size_t count = list.size();
  // As in the hook passes, behaviours and their objects are fetched a few entries ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count)
      __builtin_prefetch(list[i + 2 * kAhead].behaviour);
    if (i + kAhead < count && slotState_[list[i + kAhead].slot] == kSlotRunnable)
      __builtin_prefetch(&list[i + kAhead].behaviour->owner_->transform_);
    const HookEntry& entry = list[i];
    if (slotState_[entry.slot] == kSlotRunnable)
      visit(*static_cast<T*>(entry.behaviour));
  }
}

template <class T>
T& Scene::PassState() {
  const uint32_t slot = TypeSlotOf<T>();
  if (slot >= passStates_.size())
    passStates_.resize(slot + 1);
  std::shared_ptr<void>& state = passStates_[slot];
  if (state == nullptr)
    state = std::make_shared<T>();
  return *static_cast<T*>(state.get());
}

template <class Fn>
void Scene::ForEachObject(Fn&& visit) const {
  // A visit of every object is bound by fetching each one's memory: the objects a few slots on
  // are fetched while this one is visited.
  const size_t count = slots_.size();
  for (size_t i = 1; i < count; ++i) {
#if !defined(__EMSCRIPTEN__)  // WebAssembly has no prefetch: the page would test for nothing
    constexpr size_t kAhead = 8;
    if (i + kAhead < count && (slotState_[i + kAhead] & kSlotLive))
      PrefetchLines(slots_[i + kAhead].object, sizeof(GameObject));
#endif
    if (slotState_[i] & kSlotLive)
      visit(*slots_[i].object);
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
