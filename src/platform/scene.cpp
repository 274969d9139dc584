// The scene: object slots, creation, removal, templates and the main camera.
#include "platform/scene.h"

#include <atomic>

#include "platform/camera.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace rf {

namespace detail {
uint32_t NextTypeSlot() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

namespace {
uint64_t NextSceneId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Scene::Scene() : Scene(Services{}) {}

Scene::Scene(Services services, uint64_t seed)
    : services_(std::make_unique<const Services>(WithLocalDefaults(std::move(services)))),
      random_(seed),
      overlay_(std::make_unique<Overlay>()),
      uniqueId_(NextSceneId()) {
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
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slotState_[i] == kSlotFree || slot.object == nullptr)
      continue;
    slot.object->~GameObject();
    pool_.Free(slot.object, sizeof(GameObject));
    slot.object = nullptr;
  }
}

uint32_t Scene::InternName(std::string_view name) {
  auto it = nameIds_.find(name);
  if (it != nameIds_.end())
    return it->second;
  const auto id = static_cast<uint32_t>(objectNames_.size());
  objectNames_.emplace_back(name);
  nameIds_.emplace(std::string_view(objectNames_.back()), id);
  return id;
}

ObjectRef Scene::NewObject(uint32_t nameId, ObjectRef parent) {
  uint32_t index = 0;
  if (freeSlot_ != 0) {
    index = freeSlot_;
    freeSlot_ = slots_[index].nextFree;
    // A level is built into the slots of the one before, taken in no order the caches know.
    if (freeSlot_ != 0)
      __builtin_prefetch(&slots_[freeSlot_], 1);
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    slotState_.push_back(0);
  }
  Slot& slot = slots_[index];
  const ObjectId id{index, slot.generation};
  static_assert(alignof(GameObject) <= BlockPool::kGranule);
  slot.object = new (pool_.Allocate(sizeof(GameObject))) GameObject(*this, id, nameId);
  slotState_[index] = kSlotRunnable;
  GameObject& object = *slot.object;
  object.serial_ = nextSerial_++;
  ++liveObjects_;
  ++contentVersion_;
  AddToTag(object);
  if (parent.IsLive())
    object.SetParent(parent, false);
  return object.ref();
}

namespace {
// Room for `entries` in `list`: the room asked for where the list grows a long way (a first big
// level), an eighth more than it has where it grows a little (a level a few cells larger than the
// one before), so that levels of one size do not copy their tables at every build.
template <class List>
void MakeRoom(List& list, size_t entries) {
  if (entries > list.capacity())
    list.reserve(std::max(entries, list.capacity() + list.capacity() / 8));
}
}  // namespace

void Scene::ReserveObjects(size_t objects) {
  const size_t slots = liveObjects_ + pendingRelease_.size() + 1 + objects;
  MakeRoom(slots_, slots);
  MakeRoom(slotState_, slots);
  MakeRoom(unsorted_, unsorted_.size() + objects);
}

void Scene::ReserveTag(TagNumber tag, size_t objects) {
  std::vector<TagEntry>& entries = tagLists_[tag].entries;
  MakeRoom(entries, entries.size() + objects);
}

ObjectRef Scene::CreateObject(std::string_view name, ObjectRef parent) {
  return NewObject(InternName(name), parent);
}

ObjectRef Scene::Instantiate(TemplateRef recipe, Vec3 position, Quat rotation, ObjectRef parent) {
  const size_t awakeFrom = pendingAwake_.size();
  ++loadDepth_;
  const uint32_t nameId = recipe == nullptr       ? InternName("object")
                          : recipe->scene == this ? recipe->nameId
                                                  : InternName(recipe->name);
  ObjectRef root = NewObject(nameId, parent);
  GameObject& object = *root.Get();
  object.transform().SetPositionAndRotation(position, rotation);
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
  ++freeHolds_;  // the batch's behaviours are read after each hook
  for (size_t i = from; i < to; ++i) {
    Behaviour* behaviour = pendingAwake_[i];
    if (!behaviour->gameObject().removed())
      behaviour->Awake();
  }
  --freeHolds_;
  pendingAwake_.resize(from);
}

void Scene::Register(Behaviour* behaviour) {
  behaviour->serial_ = nextBehaviourSerial_++;
  if (!(behaviour->hooks_ & kMarkerOnly))
    pendingStart_.push_back({behaviour, behaviour->owner_->id_.index});
  if (loadDepth_ > 0) {
    pendingAwake_.push_back(behaviour);
  } else {
    ++freeHolds_;  // the behaviour is handed back to its adder after the hook
    behaviour->Awake();
    --freeHolds_;
  }
}

void Scene::RegisterCollider(Collider* collider) {
  if (nextColliderSerial_ == 0)
    RenumberColliders();
  collider->serial = nextColliderSerial_++;
  unsorted_.push_back(collider);
}

void Scene::OnTagChanged(GameObject& object, uint32_t oldTag, uint32_t oldStamp) {
  ++contentVersion_;
  DropFromTag(oldTag, object.id_.index, oldStamp);
  AddToTag(object);
}

void Scene::Remove(ObjectRef ref) {
  GameObject* object = ref.scene() == this ? ref.Get() : nullptr;
  if (object == nullptr)
    return;
  MarkRemoved(*object);
}

void Scene::RemoveAllWithTag(std::string_view tag) {
  const auto found = tagIds_.find(tag);
  if (found == tagIds_.end() || tagLists_[found->second].live == 0)
    return;
  const TagList* list = &tagLists_[found->second];
  // The list changes as its objects leave it: they are taken from a copy.
  std::vector<uint32_t>& removing = removeScratch_;
  removing.clear();
  removing.reserve(list->live);
  for (const TagEntry& entry : list->entries) {
    if (Counts(entry))
      removing.push_back(entry.slot);
  }
  // The objects join the release list at once, not by doubling it a few entries at a time.
  const size_t released = pendingRelease_.size() + removing.size();
  if (released > pendingRelease_.capacity())
    pendingRelease_.reserve(std::max(released, 2 * pendingRelease_.capacity()));
  tagBeingEmptied_ = found->second;
  // Slots and then their objects are fetched a few entries ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < removing.size(); ++i) {
    if (i + 2 * kAhead < removing.size())
      __builtin_prefetch(&slots_[removing[i + 2 * kAhead]]);
    if (i + kAhead < removing.size())
      PrefetchLines(slots_[removing[i + kAhead]].object, sizeof(GameObject));
    // One removed with its parent earlier in the list is gone already. No slot is released
    // before the end of the frame, so a slot's state still tells of the object listed.
    const uint32_t slot = removing[i];
    if (slotState_[slot] & kSlotLive)
      MarkRemovedTree(*slots_[slot].object);
  }
  tagBeingEmptied_ = UINT32_MAX;
  removing.clear();
  NoteRemovals();
}

void Scene::MarkRemoved(GameObject& object) {
  MarkRemovedTree(object);
  NoteRemovals();
}

void Scene::MarkRemovedTree(GameObject& object) {
  for (const ObjectId child : object.children_) {
    if (GameObject* c = Get(child))
      MarkRemovedTree(*c);
  }
  if (!routines_.empty())
    StopRoutinesOf(object);
  object.removed_ = true;
  slotState_[object.id_.index] = 0;
  DropFromTag(object.tagId_, object.id_.index, slots_[object.id_.index].tagStamp);
  --liveObjects_;
  pendingRelease_.push_back(object.id_);
}

void Scene::NoteRemovals() {
  ++contentVersion_;
  // The lists only need to know that they hold entries of removed objects, not how many.
  collidersDirty_ = true;
  ++fixedHooks_.removedSince;
  ++updateHooks_.removedSince;
  ++lateHooks_.removedSince;
  ++overlayHooks_.removedSince;
  for (FramePassEntry& entry : framePasses_)
    ++entry.running.removedSince;
}

TemplateRef Scene::AddTemplate(std::string name, std::function<void(GameObject&)> build) {
  const uint32_t nameId = InternName(name);
  templates_.push_back(
      std::make_unique<Template>(Template{std::move(name), std::move(build), this, nameId}));
  return templates_.back().get();
}

TemplateRef Scene::FindTemplate(std::string_view name) const {
  for (const auto& recipe : templates_) {
    if (recipe->name == name)
      return recipe.get();
  }
  return nullptr;
}

SettingsStore& Scene::settings() const {
  return *services_->settings;
}

Camera* Scene::mainCamera() const {
  return mainCamera_.Get();
}
void Scene::SetMainCamera(Camera* camera) {
  mainCamera_ = Ref<Camera>(camera);
}

}  // namespace rf
