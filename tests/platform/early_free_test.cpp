// Freeing removed objects before the frame ends: what is freed at once, what stays reserved until
// the frame ends, and the places that hold pointers to objects, where nothing is freed early.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine_probe.h"
#include "platform/scene.h"

namespace rf::enginetest {
namespace {

// Probes enough to be read ahead by the hook passes: the passes fetch a few entries in advance.
constexpr int kVictims = 40;

struct Victims {
  std::vector<Probe*> probes;
  std::vector<ObjectRef> refs;
  std::vector<Ref<Probe>> handles;
  bool gone[kVictims] = {};
  int goneCount() const {
    int count = 0;
    for (bool g : gone)
      count += g ? 1 : 0;
    return count;
  }
};

void AddVictims(Scene& scene, HookLog* log, Victims& victims) {
  for (int i = 0; i < kVictims; ++i) {
    Probe& probe = AddProbe(scene, log, "victim" + std::to_string(i));
    probe.destroyed = &victims.gone[i];
    victims.probes.push_back(&probe);
    victims.refs.push_back(probe.objectRef());
    victims.handles.emplace_back(&probe);
  }
}

void RemoveAll(Scene& scene, const Victims& victims) {
  for (const ObjectRef& ref : victims.refs)
    scene.Remove(ref);
}

// A hook frees the victims, whose hooks come after its own in every pass of the frame, and makes
// as many newcomers, which take the freed slots at once.
TEST(SceneEarlyFree, AHookFreesTheRemovedAtOnceAndTheirSlotsServeTheNextObjects) {
  Scene scene;
  HookLog log;
  Victims victims;
  int goneRightAfter = -1;
  size_t pendingRightAfter = 99;
  std::vector<ObjectRef> newcomers;
  bool handlesDead = false;
  size_t killedAt = 0;
  scene.Load([&](Scene& s) {
    AddProbe(s, &log, "killer").react = [&](Probe& self, const std::string& hook) {
      if (hook != "Update" || self.scene().time().frameCount != 2)
        return;
      RemoveAll(self.scene(), victims);
      self.scene().FreeRemoved();
      goneRightAfter = victims.goneCount();
      pendingRightAfter = self.scene().pendingReleaseCount();
      handlesDead = true;
      for (size_t i = 0; i < victims.refs.size(); ++i)
        handlesDead = handlesDead && !victims.refs[i].IsLive() && !victims.handles[i].IsLive();
      for (int i = 0; i < kVictims; ++i)
        newcomers.push_back(AddProbe(self.scene(), &log, "newcomer").objectRef());
      killedAt = log.size();
    };
    AddVictims(s, &log, victims);
  });
  scene.Step(kFrame);
  scene.Step(kFrame);
  EXPECT_EQ(goneRightAfter, kVictims);
  EXPECT_EQ(pendingRightAfter, 0u);
  EXPECT_TRUE(handlesDead);
  size_t reused = 0;
  for (const ObjectRef& newcomer : newcomers) {
    for (const ObjectRef& victim : victims.refs)
      reused += newcomer.id().index == victim.id().index ? 1 : 0;
  }
  EXPECT_EQ(reused, newcomers.size());
  for (const ObjectRef& ref : victims.refs)
    EXPECT_FALSE(ref.IsLive());
  // The passes walked after the freeing skip the victims, and the newcomers in their slots wait
  // for their start in the next frame.
  ASSERT_GT(killedAt, 0u);
  const HookLog after(log.begin() + static_cast<long>(killedAt), log.end());
  EXPECT_TRUE(Only(after, "victim").empty());
  EXPECT_EQ(Only(after, "newcomer.Awake").size(), 0u);  // theirs ran before
  EXPECT_TRUE(Only(after, "newcomer.Update").empty());
  EXPECT_EQ(scene.liveObjectCount(), 1u + kVictims);
  log.clear();
  scene.Step(kFrame);
  EXPECT_EQ(Only(log, "newcomer.Start").size(), static_cast<size_t>(kVictims));
  EXPECT_EQ(Only(log, "newcomer.Update").size(), static_cast<size_t>(kVictims));
  EXPECT_EQ(scene.FindAllWithTag("Untagged").size(), 1u + kVictims);
}

TEST(SceneEarlyFree, NothingIsFreedEarlyWhereObjectsAreHeld) {
  enum class Where { Load, Awake, Trigger, Start, Routine };
  struct Case {
    const char* name;
    Where where;
    bool freedAtOnce;
  };
  const Case cases[] = {
      {"inside a load", Where::Load, false},        {"in a creation hook", Where::Awake, false},
      {"in a trigger hook", Where::Trigger, false}, {"in a start hook", Where::Start, true},
      {"in a routine", Where::Routine, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    HookLog log;
    Victims victims;
    int goneRightAfter = -1;
    auto freeThem = [&](Scene& s) {
      RemoveAll(s, victims);
      s.FreeRemoved();
      goneRightAfter = victims.goneCount();
    };
    scene.Load([&](Scene& s) {
      AddVictims(s, &log, victims);
      if (c.where == Where::Load)
        freeThem(s);
    });
    if (c.where == Where::Awake) {
      // The creation hooks of a template's batch run after the whole of it exists.
      const TemplateRef recipe = scene.AddTemplate("freer", [&](GameObject& root) {
        root.AddBehaviour<Probe>(&log, "freer").react = [&](Probe& self, const std::string& hook) {
          if (hook == "Awake")
            freeThem(self.scene());
        };
      });
      scene.Instantiate(recipe, {});
    }
    Probe& actor = AddProbe(scene, &log, "actor");
    if (c.where == Where::Trigger) {
      actor.gameObject().AddBoxCollider({}, {1, 1, 1}, true);
      GameObject& body = *scene.CreateObject("body").Get();
      body.hasBody = true;
      body.AddBoxCollider({}, {1, 1, 1});
    }
    actor.react = [&](Probe& self, const std::string& hook) {
      const bool trigger = hook.rfind("Enter", 0) == 0;
      if ((c.where == Where::Trigger && trigger) || (c.where == Where::Start && hook == "Start"))
        freeThem(self.scene());
      if (c.where == Where::Routine && hook == "Start") {
        self.StartRoutine([](Scene& s, auto free) -> Routine {
          co_await WaitForSeconds{0.0f};
          free(s);
        }(self.scene(), freeThem));
      }
    };
    for (int frame = 0; frame < 3 && goneRightAfter < 0; ++frame)
      scene.Step(kFrame);
    ASSERT_GE(goneRightAfter, 0);
    EXPECT_EQ(goneRightAfter, c.freedAtOnce ? kVictims : 0);
    scene.Step(kFrame);
    EXPECT_EQ(victims.goneCount(), kVictims);  // by the end of the frame, in every case
  }
}

// A teardown frees thousands of objects at once, in the order its tags took them. Their memory
// serves the objects made next in the order it lies in, not in the order of removal, so that a
// new level is written, and later read, from one end of it to the other; their slots still go
// in the order of removal, last removed first, as the objects' handles tell.
TEST(SceneEarlyFree, AGreatManyFreedAtOnceServeTheNextObjectsInTheOrderTheirMemoryLies) {
  constexpr uint64_t kObjects = 4096;
  Scene scene;
  std::vector<ObjectRef> made;
  for (uint64_t i = 0; i < kObjects; ++i)
    made.push_back(scene.CreateObject("cell"));
  std::vector<uint32_t> removedSlots;
  for (uint64_t i = 0; i < kObjects; ++i) {
    const ObjectRef& victim = made[(i * 2654435761u) % kObjects];  // every one, scrambled
    removedSlots.push_back(victim.id().index);
    scene.Remove(victim);
  }
  scene.FreeRemoved();
  ASSERT_EQ(scene.pooledBytes(), 0u);

  size_t farFromTheOneBefore = 0;
  uintptr_t before = 0;
  for (uint64_t i = 0; i < kObjects; ++i) {
    const ObjectRef next = scene.CreateObject("cell");
    EXPECT_EQ(next.id().index, removedSlots[kObjects - 1 - i]) << "object " << i;
    const auto at = reinterpret_cast<uintptr_t>(next.Get());
    const uintptr_t step = at > before ? at - before : before - at;
    if (i > 0 && step > 4 * sizeof(GameObject))
      ++farFromTheOneBefore;
    before = at;
  }
  // The pool's memory comes in a few chunks: only a step from one to the next goes far.
  EXPECT_LE(farFromTheOneBefore, kObjects / 100);
}

}  // namespace
}  // namespace rf::enginetest
