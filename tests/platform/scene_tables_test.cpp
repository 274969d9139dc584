// What the scene's tables beside its objects hold: the release lists after a big level's
// teardown, the tag lists per object, and the finds they serve.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/scene.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// A 7 x 7 game that then builds square levels of the given sizes, one after the other, each
// followed by the frame that ends with the release of the level before.
Scene::TableBytes TablesAfterBuilding(std::initializer_list<int> sizes) {
  Scenario s(17);
  s.Step();
  for (int size : sizes) {
    s.builder().GenerateNewMaze(size, size);
    s.Step();
  }
  return s.scene().tableBytes();
}

TEST(SceneTables, AfterABigLevelsTeardownTheReleaseListsHoldNoMoreThanASmallLevelsDo) {
  const Scene::TableBytes small = TablesAfterBuilding({7, 7});
  const Scene::TableBytes afterBig = TablesAfterBuilding({201, 7});
  EXPECT_LE(afterBig.release, small.release + 1024)
      << "a small game: " << small.release << " bytes";
}

// Once a big level's colliders are filed, the list they waited in gives its memory back.
TEST(SceneTables, ABigLevelsCollidersLeaveNoWaitingListOnceFiled) {
  const Scene::TableBytes small = TablesAfterBuilding({7, 7});
  const Scene::TableBytes afterBig = TablesAfterBuilding({241});
  EXPECT_LE(afterBig.colliders, small.colliders + 1024)
      << "a small game: " << small.colliders << " bytes";
}

// Each tagged object has one entry in its tag's list, and the lists grow by doubling.
TEST(SceneTables, ATagListCostsLessThanSixteenBytesAnObject) {
  for (int size : {51, 101, 151}) {
    Scenario s(13, size, size);
    s.Step();
    s.builder().GenerateNewMaze(size, size);
    s.Step();
    const size_t objects = s.scene().liveObjectCount();
    EXPECT_LT(s.scene().tableBytes().tags, 16 * objects) << size << " x " << size;
  }
}

// A level's builder tells the scene how many objects are coming: the slot table, the colliders'
// waiting list and the tag lists take the room at once, and none holds a doubled copy's slack.
TEST(SceneTables, ABigLevelsBuildLeavesItsTablesNoRoomToSpare) {
  const size_t bytesPerSlot = Scene().tableBytes().slots;  // a new scene has its one slot
  constexpr size_t kTagEntryBytes = 8;                     // a slot and a stamp
  for (int size : {101, 151, 201, 257}) {
    Scenario s(19);
    s.Step();
    s.builder().GenerateNewMaze(size, size);  // the colliders still wait to be filed
    const Scene::TableBytes held = s.scene().tableBytes();
    const size_t slots = s.scene().slotCount() + 1;
    const size_t objects = s.scene().liveObjectCount();
    EXPECT_LE(held.slots, bytesPerSlot * slots * 21 / 20) << size << " x " << size;
    EXPECT_LE(held.tags, kTagEntryBytes * objects * 21 / 20) << size << " x " << size;
    EXPECT_LE(held.colliders, sizeof(Collider*) * objects * 21 / 20) << size << " x " << size;
  }
}

// An older object taking a tag goes to its place in creation order, among entries of removed
// and retagged objects whose slots newer objects have taken since.
TEST(SceneTables, AnOlderObjectTakingATagFindsItsPlaceAmongReusedSlots) {
  Scene scene;
  std::vector<ObjectRef> made;
  for (int i = 0; i < 8; ++i)
    made.push_back(scene.CreateObject("cell"));
  const ObjectRef older = made[1];
  for (int i : {0, 2, 3, 5, 6, 7})
    made[i].Get()->SetTag("level");
  scene.Remove(made[2]);
  scene.Remove(made[5]);
  made[6].Get()->SetTag("other");
  scene.Step(kFrame);  // the removed objects' slots are free now
  const ObjectRef newer = scene.CreateObject("late");
  newer.Get()->SetTag("level");
  older.Get()->SetTag("level");
  made[4].Get()->SetTag("level");
  EXPECT_EQ(scene.FindAllWithTag("level"),
            (std::vector<ObjectRef>{made[0], older, made[3], made[4], made[7], newer}));
  EXPECT_EQ(scene.CountWithTag("level"), 6u);
  EXPECT_EQ(scene.FindWithTag("level"), made[0]);
}

// The cells' markers and the coins are found by tag, never by type: they cost the type index
// nothing, however big the level.
TEST(SceneTables, TypesNoFindAsksForHaveNoIndexEntries) {
  for (int size : {51, 101}) {
    Scenario s(19, size, size);
    s.Step();
    s.builder().GenerateNewMaze(size, size);
    s.Step();
    EXPECT_LE(s.scene().tableBytes().types, size_t{4096}) << size << " x " << size;
  }
}

class Marker : public Behaviour {
 public:
  explicit Marker(int number) : number(number) {}
  int number;
};

std::vector<int> MarkersFound(const Scene& scene) {
  std::vector<int> numbers;
  for (const Marker* marker : scene.FindBehaviours<Marker>())
    numbers.push_back(marker->number);
  return numbers;
}

// The first find by type lists the behaviours there are in the order they were added, not in
// the order of their objects; the list then follows additions and removals.
TEST(SceneTables, TheFirstFindByTypeListsBehavioursInTheOrderTheyWereAdded) {
  Scene scene;
  std::vector<ObjectRef> objects;
  for (int i = 0; i < 5; ++i)
    objects.push_back(scene.CreateObject("cell"));
  for (int i : {3, 0, 4, 1})
    objects[i]->AddBehaviour<Marker>(i);
  scene.Remove(objects[4]);
  objects[2]->SetActive(false);
  EXPECT_EQ(MarkersFound(scene), (std::vector<int>{3, 0, 1}));
  EXPECT_EQ(scene.FindBehaviour<Marker>()->number, 3);

  objects[2]->AddBehaviour<Marker>(2);
  scene.Remove(objects[3]);
  scene.Step(kFrame);
  EXPECT_EQ(MarkersFound(scene), (std::vector<int>{0, 1, 2}));
  objects[0]->SetActive(false);
  objects[1]->SetActive(false);
  EXPECT_EQ(scene.FindBehaviour<Marker>(), nullptr) << "the only one left is hidden";
}

class CellMark : public MarkerBehaviour {};

TEST(SceneTables, MarkersWaitForNoStart) {
  Scene scene;
  std::vector<ObjectRef> marked;
  for (int i = 0; i < 1000; ++i) {
    marked.push_back(scene.CreateObject("cell"));
    marked.back()->AddBehaviour<CellMark>();
  }
  EXPECT_EQ(scene.tableBytes().starts, 0u);
  marked[7]->SetActive(false);
  scene.Step(kFrame);
  marked[7]->SetActive(true);
  scene.Step(kFrame);
  EXPECT_EQ(scene.tableBytes().starts + scene.tableBytes().hooks, 0u);
  EXPECT_NE(marked[7]->GetBehaviour<CellMark>(), nullptr);
}

// A level's ground cells carry markers: only its coins and its few other behaviours wait for
// their start once it is built.
TEST(SceneTables, ABuiltLevelsStartListsHoldItsCoinsNotItsCells) {
  for (int size : {51, 101}) {
    Scenario s(23, size, size);
    s.Step();
    s.builder().GenerateNewMaze(size, size);
    const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
    EXPECT_LT(s.scene().tableBytes().starts, 8 * cells) << size << " x " << size;
  }
}

size_t Total(const Scene::TableBytes& held) {
  return held.slots + held.release + held.tags + held.types + held.starts + held.hooks;
}

// What the tables hold beside a level's objects, per cell, once the level before is released and
// the new one has started: the slot table, a tag entry per object, the coins' start and hook
// entries, what the release lists keep for the next teardown.
TEST(SceneTables, ALevelsTablesHoldAtMost96BytesPerCell) {
  constexpr size_t kPerLevel = 16 * 1024;
  constexpr size_t kBytesPerCell = 96;
  for (int size : {51, 101, 151}) {
    Scenario s(29, size, size);
    s.Step();
    s.builder().GenerateNewMaze(size, size);
    s.Step(2);
    const size_t cells = static_cast<size_t>(size) * static_cast<size_t>(size);
    const Scene::TableBytes held = s.scene().tableBytes();
    EXPECT_LE(Total(held), kPerLevel + kBytesPerCell * cells)
        << size << " x " << size << ": slots " << held.slots << ", release " << held.release
        << ", tags " << held.tags << ", types " << held.types << ", starts " << held.starts
        << ", hooks " << held.hooks;
  }
}

}  // namespace
}  // namespace rf::testing
