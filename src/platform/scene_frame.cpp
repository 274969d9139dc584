// The frame: start hooks, fixed steps, frame hooks, routines, late and overlay hooks, then
// the release of removed objects.
#include "platform/scene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/ui.h"

namespace rf {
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
    // Only a runnable entry's behaviour is read: a removed one's memory may be freed already.
    if (i + kAhead < count && state[items[i + kAhead].slot] == kSlotRunnable)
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
    // The list is looked into below: entries of removed objects go first, as their behaviours
    // may be freed already. No hook pass is under way while behaviours start.
    if (list.removedSince != 0) {
      std::erase_if(list.items,
                    [this](const HookEntry& e) { return !(slotState_[e.slot] & kSlotLive); });
      list.removedSince = 0;
    }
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
  if (HookList* running = RunningOf(behaviour->typeSlot_))
    add(*running);
}

void Scene::AddFramePassOf(uint32_t type, FramePass pass) {
  if (RunningOf(type) != nullptr)
    return;
  FramePassEntry& added = framePasses_.emplace_back(FramePassEntry{pass, type, {}});
  // Behaviours of the type that started before the pass was added join it.
  std::vector<HookEntry> typed;
  CollectOfType(type, typed);
  for (const HookEntry& entry : typed) {
    if (entry.behaviour->started_)
      added.running.items.push_back(entry);
  }
}

Scene::HookList* Scene::RunningOf(uint32_t type) {
  for (FramePassEntry& entry : framePasses_) {
    if (entry.type == type)
      return &entry.running;
  }
  return nullptr;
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
  ++freeHolds_;  // its trigger hooks run while it holds the pairs' colliders
  RunPhysicsPass();
  --freeHolds_;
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
  for (size_t i = 0; i < framePasses_.size(); ++i)
    framePasses_[i].pass(*this);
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
  for (FramePassEntry& entry : framePasses_)
    prune(entry.running);
  std::erase_if(pendingStart_, gone);
  std::erase_if(hiddenStart_, gone);

  BeginColliderRelease();
  DropRemovedColliders();
  // One pass over the released objects: those not freed yet go, then their slots are free.
  std::vector<ObjectId>& releasing = releaseScratch_;
  releasing.clear();
  const size_t unfiled = UnfileReleased();
  releasing.swap(pendingRelease_);
  ++freeHolds_;  // a destructor that builds a level frees nothing while this goes on
  for (size_t i = 0; i < releasing.size(); ++i) {
    PrefetchReleaseAhead(releasing, i);
    const ObjectId id = releasing[i];
    Slot& slot = slots_[id.index];
    if (slot.object != nullptr)
      FreeRemovedObject(*slot.object, i < unfiled);
    ReleaseSlot(id.index);
  }
  --freeHolds_;
  releasing.clear();
  collidersDirty_ = false;
  PruneTypeIndex();
  EndColliderRelease();
  HandBackOversizedLists();
}

void Scene::FreeRemoved() {
  if (loadDepth_ > 0 || freeHolds_ > 0 || pendingRelease_.empty())
    return;
  BeginColliderRelease();
  DropRemovedColliders();
  // Anything removed while these go waits for the end of the frame.
  const size_t unfiled = UnfileReleased();
  std::vector<ObjectId>& freeing = releaseScratch_;
  freeing.clear();
  freeing.swap(pendingRelease_);
  ++freeHolds_;
  // With every collider out of the grid already, the order of the frees is the objects' own
  // business: a great many go lowest address first, which reads the pool from one end to the
  // other instead of hopping about it. The slots are still released in the order of removal.
  if (kFreesInAddressOrder && unfiled == freeing.size() && freeing.size() >= kOrderedFreeFrom) {
    FreeInAddressOrder(freeing);
  } else {
    for (size_t i = 0; i < freeing.size(); ++i) {
      PrefetchReleaseAhead(freeing, i);
      if (GameObject* object = slots_[freeing[i].index].object)
        FreeRemovedObject(*object, i < unfiled);
    }
  }
  --freeHolds_;
  PruneTypeIndex();
  EndColliderRelease();
  // Nothing walks the start lists while a hook runs (the starts of a frame work on a copy).
  auto gone = [this](const HookEntry& e) { return !(slotState_[e.slot] & kSlotLive); };
  std::erase_if(pendingStart_, gone);
  std::erase_if(hiddenStart_, gone);
  // The lists that may be walked further up the stack keep their length and order: their
  // entries of removed objects point to slot 0, never live, until the end of the frame prunes
  // them. Then the slots are free for the objects made next, in this frame already.
  auto detach = [this](std::vector<HookEntry>& items) {
    for (HookEntry& entry : items) {
      if (!(slotState_[entry.slot] & kSlotLive))
        entry.slot = 0;
    }
  };
  for (HookList* list : {&fixedHooks_, &updateHooks_, &lateHooks_, &overlayHooks_}) {
    if (list->removedSince != 0)
      detach(list->items);
  }
  for (FramePassEntry& entry : framePasses_) {
    if (entry.running.removedSince != 0)
      detach(entry.running.items);
  }
  detach(startScratch_);
  for (const ObjectId& id : freeing)
    ReleaseSlot(id.index);
  freeing.clear();
  HandBackOversizedLists();
}

namespace {

// An object's address as a number.
using Address = std::conditional_t<sizeof(uintptr_t) == 4, uint32_t, uint64_t>;

// Sorts `count` addresses lowest first, a few bits a pass (a radix sort) over the bits in which
// they differ, going between `addresses` and `scratch`; returns where the sorted ones are.
Address* SortAddresses(Address* addresses, Address* scratch, size_t count) {
  if (count == 0)
    return addresses;
  constexpr unsigned kBits = 11;
  constexpr Address kDigits = Address{1} << kBits;
  Address differing = 0;
  for (size_t i = 0; i < count; ++i)
    differing |= addresses[i] ^ addresses[0];
  // Blocks start on granules: the lowest bits are the same in all.
  const unsigned lowest = std::countr_zero(BlockPool::kGranule);
  std::array<uint32_t, kDigits> counts;
  for (unsigned shift = lowest; shift < 8 * sizeof(Address) && (differing >> shift) != 0;
       shift += kBits) {
    if (((differing >> shift) & (kDigits - 1)) == 0)
      continue;  // a pass that would move nothing
    auto digit = [shift](Address address) { return (address >> shift) & (kDigits - 1); };
    counts.fill(0);
    for (size_t i = 0; i < count; ++i)
      ++counts[digit(addresses[i])];
    uint32_t start = 0;
    for (uint32_t& bucket : counts)
      start += std::exchange(bucket, start);
    for (size_t i = 0; i < count; ++i)
      scratch[counts[digit(addresses[i])]++] = addresses[i];
    std::swap(addresses, scratch);
  }
  return addresses;
}

}  // namespace

void Scene::FreeInAddressOrder(const std::vector<ObjectId>& freeing) {
  // So many at a time: the lists of their addresses, made for the teardown and gone after it,
  // stay small whatever the level's size.
  const size_t batch = std::min(freeing.size(), kOrderedFreeBatch);
  const std::unique_ptr<Address[]> lists(new Address[2 * batch]);
  for (size_t from = 0; from < freeing.size(); from += batch) {
    size_t count = 0;
    const size_t to = std::min(freeing.size(), from + batch);
    for (size_t i = from; i < to; ++i) {
      if (const GameObject* object = slots_[freeing[i].index].object)
        lists[count++] = reinterpret_cast<Address>(object);
    }
    const Address* order = SortAddresses(lists.get(), lists.get() + batch, count);
    auto objectAt = [order](size_t i) { return reinterpret_cast<GameObject*>(order[i]); };
    // The objects come one after the other; the behaviour and collider of each are fetched a
    // few objects ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i) {
      if (i + 2 * kAhead < count)
        PrefetchLines(objectAt(i + 2 * kAhead), sizeof(GameObject));
      if (i + kAhead < count)
        PrefetchPiecesOf(objectAt(i + kAhead));
      FreeRemovedObject(*objectAt(i), true);
    }
  }
}

void Scene::HandBackOversizedLists() {
  // A 101 x 101 level removes some 13,000 objects at its teardown: up to that the lists keep
  // what they grew to.
  constexpr size_t kKeptEntries = size_t{1} << 14;
  auto handBack = [](auto& list) {
    if (list.empty() && list.capacity() > kKeptEntries)
      std::remove_reference_t<decltype(list)>().swap(list);
  };
  handBack(releaseScratch_);
  handBack(removeScratch_);
}

Scene::TableBytes Scene::tableBytes() const {
  auto bytes = [](const auto& list) { return list.capacity() * sizeof(list[0]); };
  TableBytes held;
  held.slots = bytes(slots_) + bytes(slotState_);
  held.release = bytes(pendingRelease_) + bytes(releaseScratch_) + bytes(removeScratch_);
  for (const TagList& list : tagLists_)
    held.tags += bytes(list.entries);
  for (const std::vector<HookEntry>& list : typeIndex_)
    held.types += bytes(list);
  held.starts = bytes(pendingStart_) + bytes(hiddenStart_) + bytes(startScratch_);
  for (const HookList* list : {&fixedHooks_, &updateHooks_, &lateHooks_, &overlayHooks_})
    held.hooks += bytes(list->items);
  for (const FramePassEntry& entry : framePasses_)
    held.hooks += bytes(entry.running.items);
  held.colliders = bytes(unsorted_) + bytes(dynamic_);
  return held;
}

void Scene::PrefetchReleaseAhead(const std::vector<ObjectId>& releasing, size_t i) const {
  // Slots, then their objects (every line of each: the freeing reads all of them), then the
  // objects' first collider and behaviour are fetched a few entries ahead.
  constexpr size_t kAhead = 8;
  if (i + 3 * kAhead < releasing.size())
    __builtin_prefetch(&slots_[releasing[i + 3 * kAhead].index]);
  if (i + 2 * kAhead < releasing.size())
    PrefetchLines(slots_[releasing[i + 2 * kAhead].index].object, sizeof(GameObject));
  if (i + kAhead < releasing.size())
    PrefetchPiecesOf(slots_[releasing[i + kAhead].index].object);
}

void Scene::PrefetchPiecesOf(const GameObject* object) {
  if (object == nullptr)
    return;
  if (!object->colliders_.empty())
    __builtin_prefetch(object->colliders_[0].get());
  if (!object->behaviours_.empty())
    __builtin_prefetch(object->behaviours_[0].get());
}

void Scene::ReleaseSlot(uint32_t index) {
  Slot& slot = slots_[index];
  ++slot.generation;
  if (slot.generation == 0)
    slot.generation = 1;
  ++slot.tagStamp;  // the tag entries of the object that was here no longer count
  slot.nextFree = freeSlot_;
  freeSlot_ = index;
  slotState_[index] = kSlotFree;
}

void Scene::BeginColliderRelease() {
  // Serials of the colliders that go while they touch something, to drop their pairs from the
  // touching list: a level's teardown releases thousands of colliders, and a few pairs touch.
  std::vector<uint64_t>& touchingSerials = touchingScratch_;
  touchingSerials.clear();
  for (const TriggerPair& pair : touching_) {
    touchingSerials.push_back(pair.trigger);
    touchingSerials.push_back(pair.other);
  }
  std::sort(touchingSerials.begin(), touchingSerials.end());
  anyTouching_ = !touching_.empty();
  goneScratch_.clear();
}

void Scene::DropRemovedColliders() {
  auto drop = [&](Collider* c) {
    if (!c->owner->removed_)
      return false;
    if (anyTouching_ &&
        std::binary_search(touchingScratch_.begin(), touchingScratch_.end(), c->serial))
      goneScratch_.push_back(c->serial);
    return true;
  };
  std::erase_if(unsorted_, drop);
  std::erase_if(dynamic_, drop);
}

void Scene::FreeRemovedObject(GameObject& object, bool unfiled) {
  // Out of the grid (unless a sweep took it out already) and its parent's list, then gone; the
  // caller releases its slot. After a sweep, with nothing touching, its colliders need no look.
  const bool collidersFiled = !unfiled || anyTouching_;
  for (const auto& collider : object.colliders_) {
    if (!collidersFiled)
      break;
    if (!collider->filedInGrid)
      continue;
    if (!unfiled)
      static_.Erase(collider.get(), FiledSpan(*collider));
    if (anyTouching_ &&
        std::binary_search(touchingScratch_.begin(), touchingScratch_.end(), collider->serial))
      goneScratch_.push_back(collider->serial);
  }
  for (const auto& behaviour : object.behaviours_) {
    if (behaviour->typeSlot_ < typePrune_.size())
      typePrune_[behaviour->typeSlot_] = 1;
  }
  if (GameObject* parent = ParentOf(object))
    parent->children_.erase(object.id_);
  Slot& slot = slots_[object.id_.index];
  ReleaseColliders(object);
  object.~GameObject();
  pool_.Free(&object, sizeof(GameObject));
  slot.object = nullptr;
}

void Scene::PruneTypeIndex() {
  // One pass per type list, however many of its behaviours went.
  auto gone = [this](const HookEntry& e) { return !(slotState_[e.slot] & kSlotLive); };
  for (size_t type = 0; type < typePrune_.size(); ++type) {
    if (typePrune_[type] == 0)
      continue;
    typePrune_[type] = 0;
    std::erase_if(typeIndex_[type], gone);
  }
}

void Scene::EndColliderRelease() {
  std::vector<uint64_t>& goneColliders = goneScratch_;
  if (goneColliders.empty())
    return;
  std::sort(goneColliders.begin(), goneColliders.end());
  std::erase_if(touching_, [&](const TriggerPair& p) {
    return std::binary_search(goneColliders.begin(), goneColliders.end(), p.trigger) ||
           std::binary_search(goneColliders.begin(), goneColliders.end(), p.other);
  });
  goneColliders.clear();
}

}  // namespace rf
