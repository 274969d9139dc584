// Tags and types: each tag's objects and each type's behaviours in creation order, and the
// finds by tag and by type.
#include "platform/scene.h"

#include <algorithm>

namespace rf {

// Keeps objects findable by tag, and behaviours by type, in creation order. A tag's text maps to
// an id that indexes its name and its list. Entries hold a slot and a stamp, so one that no longer
// matches its slot can stay behind, skipped by the finds, until the list is compacted or emptied.
// Type indexes are instead built by a full scan on first request.
uint32_t Scene::InternTag(std::string_view tag) {
  auto it = tagIds_.find(tag);
  if (it != tagIds_.end())
    return it->second;
  const uint32_t id = static_cast<uint32_t>(tagNames_.size());
  tagNames_.emplace_back(tag);
  // The key is a view into the stored name, so that string must stay in place as long as the map
  // holds it.
  tagIds_.emplace(std::string_view(tagNames_.back()), id);
  tagLists_.emplace_back();
  return id;
}

const Scene::TagList* Scene::FindTagList(std::string_view tag) const {
  auto it = tagIds_.find(tag);
  return it == tagIds_.end() ? nullptr : &tagLists_[it->second];
}

bool Scene::Counts(const TagEntry& entry) const {
  // The stamp tells a current entry from one left behind in a slot that is still live.
  return (slotState_[entry.slot] & kSlotLive) && slots_[entry.slot].tagStamp == entry.stamp;
}

ObjectRef Scene::RefOf(const TagEntry& entry) const {
  return ObjectRef(const_cast<Scene*>(this), ObjectId{entry.slot, slots_[entry.slot].generation});
}

void Scene::AddToTag(GameObject& object) {
  TagList& list = tagLists_[object.tagId_];
  const uint32_t slot = object.id_.index;
  const TagEntry entry{slot, slots_[slot].tagStamp};
  // newestSerial is not lowered when the newest entry is popped. After 9 leaves, adding 8 still
  // takes the sorted insert, which is slower but gives the same order.
  if (list.entries.empty() || list.newestSerial < object.serial_) {
    list.entries.push_back(entry);
    list.newestSerial = object.serial_;
  } else {
    InsertInCreationOrder(list, entry, object.serial_);
  }
  ++list.live;
}

void Scene::InsertInCreationOrder(TagList& list, const TagEntry& entry, uint64_t serial) {
  // An older object takes the tag. Entries that no longer count go first: the objects of those
  // left are live, and their serials give the place in creation order.
  CompactTagList(list);
  // With serials 3, 7 and 9 in the list, 5 goes in before 7.
  auto at = std::lower_bound(
      list.entries.begin(), list.entries.end(), serial,
      [this](const TagEntry& e, uint64_t newer) { return slots_[e.slot].object->serial_ < newer; });
  list.entries.insert(at, entry);
}

void Scene::CompactTagList(TagList& list) {
  std::erase_if(list.entries, [this](const TagEntry& e) { return !Counts(e); });
  list.stale = 0;
}

void Scene::DropFromTag(uint32_t tag, uint32_t slot, uint32_t stamp) {
  // The newest entry goes at once (an object tagged right after its creation leaves "Untagged").
  TagList& list = tagLists_[tag];
  --list.live;
  const TagEntry* newest = list.entries.empty() ? nullptr : &list.entries.back();
  // Both slot and stamp must match, because an object that left and regained the tag can have an
  // older entry here.
  if (newest != nullptr && newest->slot == slot && newest->stamp == stamp) {
    list.entries.pop_back();
  } else {
    ++list.stale;
  }
  // With no live entries left, whatever remains is stale and can go without checking.
  if (list.live == 0) {
    list.entries.clear();
    list.stale = 0;
    list.newestSerial = 0;
  } else if (list.stale > list.live && list.stale > 32 && tag != tagBeingEmptied_) {
    // Waiting until stale entries outnumber live ones spreads the cost of the sweep: 33 stale with
    // 20 live compacts, 33 with 40 live does not.
    CompactTagList(list);
  }
}

ObjectRef Scene::FindWithTag(std::string_view tag) const {
  const TagList* list = FindTagList(tag);
  if (list == nullptr)
    return {};
  for (const TagEntry& entry : list->entries) {
    if (!Counts(entry))
      continue;
    // Inactive objects are passed over here, though FindAllWithTag and CountWithTag include them.
    if (slotState_[entry.slot] & kSlotActive)
      return RefOf(entry);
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
      found.push_back(RefOf(entry));
  }
  return found;
}

size_t Scene::CountWithTag(std::string_view tag) const {
  const TagList* list = FindTagList(tag);
  return list == nullptr ? 0 : list->live;
}

const std::vector<Scene::HookEntry>& Scene::TypeIndexOf(uint32_t type) const {
  if (type >= typeIndexed_.size()) {
    typeIndex_.resize(type + 1);
    typeIndexed_.resize(type + 1, 0);
    typePrune_.resize(type + 1, 0);
  }
  // A separate flag marks the index as built, so a type with no behaviours is not scanned for
  // again.
  if (typeIndexed_[type] == 0) {
    CollectOfType(type, typeIndex_[type]);
    typeIndexed_[type] = 1;
  }
  return typeIndex_[type];
}

void Scene::CollectOfType(uint32_t type, std::vector<HookEntry>& found) const {
  for (uint32_t slot = 1; slot < slots_.size(); ++slot) {
    if (!(slotState_[slot] & kSlotLive))
      continue;
    for (const auto& behaviour : slots_[slot].object->behaviours_) {
      if (behaviour->typeSlot_ == type)
        found.push_back({behaviour.get(), slot});
    }
  }
  // Slot order need not be creation order, so the serials decide.
  std::sort(found.begin(), found.end(), [](const HookEntry& a, const HookEntry& b) {
    return a.behaviour->serial_ < b.behaviour->serial_;
  });
}

}  // namespace rf
