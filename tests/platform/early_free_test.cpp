// Freeing removed objects before the frame ends: what is freed at once, what stays reserved until
// the frame ends, and the places that hold pointers to objects, where nothing is freed early.
#include <gtest/gtest.h>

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

TEST(SceneEarlyFree, AHookFreesTheRemovedAtOnceWhileTheirSlotsStayTaken) {
  Scene scene;
  HookLog log;
  Victims victims;
  int goneRightAfter = -1;
  size_t pendingRightAfter = 0;
  ObjectId madeAfter;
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
      madeAfter = self.scene().CreateObject("newcomer").Get()->id();
      killedAt = log.size();
    };
    AddVictims(s, &log, victims);
  });
  scene.Step(kFrame);
  scene.Step(kFrame);
  EXPECT_EQ(goneRightAfter, kVictims);
  EXPECT_EQ(pendingRightAfter, static_cast<size_t>(kVictims));  // slots wait for the frame's end
  EXPECT_TRUE(handlesDead);
  for (const ObjectRef& ref : victims.refs)
    EXPECT_NE(madeAfter.index, ref.id().index);
  // The hook lists walked after the freeing skip the victims: no hook of theirs ran.
  ASSERT_GT(killedAt, 0u);
  EXPECT_TRUE(
      Only(HookLog(log.begin() + static_cast<long>(killedAt), log.end()), "victim").empty());
  EXPECT_EQ(scene.pendingReleaseCount(), 0u);
  EXPECT_EQ(scene.liveObjectCount(), 2u);
  scene.Step(kFrame);  // the slots are reused without trouble
  for (int i = 0; i < kVictims; ++i)
    AddProbe(scene, &log, "later");
  scene.Step(kFrame);
  EXPECT_EQ(Only(log, "later.Start").size(), static_cast<size_t>(kVictims));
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

}  // namespace
}  // namespace rf::enginetest
