// Timed routines: when a wait resumes, and that a routine stops for good (its frame destroyed)
// when its object is removed or hidden.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine_probe.h"
#include "platform/scene.h"

namespace rf::enginetest {
namespace {

// Notes the frame number each time it wakes.
Routine FrameNoter(Scene* scene, std::vector<int64_t>* frames, float wait, int times) {
  for (int i = 0; i < times; ++i) {
    co_await WaitForSeconds{wait};
    frames->push_back(scene->time().frameCount);
  }
}

// Holds its flag as a parameter: the frame owns it from the call on, before the body runs.
Routine Holding(std::unique_ptr<FrameFlag> flag, HookLog* log) {
  log->push_back("holding");
  co_await WaitForSeconds{0.0f};
  flag.reset();
}

Routine Spawner(HookLog* log, Behaviour* owner) {
  log->push_back("outer before");
  owner->StartRoutine(Ticker(log, "inner", 0.0f, nullptr, 1));
  co_await WaitForSeconds{0.0f};
  log->push_back("outer after");
}

// Steps frames until `frames` has `count` entries (at most `limit` frames).
void StepUntil(Scene& scene, const std::vector<int64_t>& frames, size_t count, int limit) {
  for (int i = 0; i < limit && frames.size() < count; ++i)
    scene.Step(kFrame);
}

TEST(RoutineWait, ResumesInTheFirstFrameThatReachedTheDeadline) {
  struct Case {
    float wait;
    int64_t framesLater;
  };
  // At 60 frames a second: 4 s is 240 frames, 0.1 s is 6, 0.05 s is 3; 0 is the next frame.
  const Case cases[] = {{4.0f, 240}, {0.1f, 6}, {0.05f, 3}, {0.0f, 1}, {0.001f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    Scene scene;
    HookLog log;
    std::vector<int64_t> woke;
    int64_t startFrame = -1;
    Probe& probe = AddProbe(scene, &log, "p");
    probe.react = [&](Probe& self, const std::string& hook) {
      if (hook != "Update" || startFrame >= 0)
        return;
      startFrame = self.scene().time().frameCount;
      self.StartRoutine(FrameNoter(&self.scene(), &woke, c.wait, 1));
    };
    scene.Step(kFrame);
    scene.Step(kFrame);  // starts in the second frame, not at time zero
    StepUntil(scene, woke, 1, 400);
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0] - startFrame, c.framesLater);
    EXPECT_EQ(scene.routineCount(), 0u);
  }
}

TEST(RoutineWait, RunsAtOnceUpToItsFirstWait) {
  Scene scene;
  HookLog log;
  Probe& probe = AddProbe(scene, &log, "p");
  probe.StartRoutine(Spawner(&log, &probe));
  // The outer ran to its wait, and the routine it started ran to its own.
  EXPECT_EQ(log, (HookLog{"p.Awake", "outer before"}));
  EXPECT_EQ(scene.routineCount(), 2u);
  log.clear();
  scene.Step(kFrame);
  EXPECT_EQ(Only(log, "outer"), (HookLog{"outer after"}));
  EXPECT_EQ(Only(log, "inner"), (HookLog{"inner"}));
  EXPECT_EQ(scene.routineCount(), 0u);
}

TEST(RoutineWait, SuccessiveZeroWaitsResumeOnEachFrame) {
  Scene scene;
  HookLog log;
  std::vector<int64_t> woke;
  Probe& probe = AddProbe(scene, &log, "p");
  scene.Step(kFrame);
  probe.StartRoutine(FrameNoter(&scene, &woke, 0.0f, 3));
  for (int i = 0; i < 5; ++i)
    scene.Step(kFrame);
  EXPECT_EQ(woke, (std::vector<int64_t>{2, 3, 4}));
}

// A routine stops for good when its object goes away or is hidden, and its frame is destroyed
// (the sanitizer build reports a leaked frame).
TEST(RoutineStop, RemovingOrHidingTheOwnerStopsTheRoutineForGood) {
  enum class How { RemoveObject, RemoveParent, HideObject, HideParent };
  for (How how : {How::RemoveObject, How::RemoveParent, How::HideObject, How::HideParent}) {
    SCOPED_TRACE(static_cast<int>(how));
    Scene scene;
    HookLog log;
    bool frameGone = false;
    Probe& parent = AddProbe(scene, &log, "parent");
    Probe& probe = AddProbe(scene, &log, "p", parent.objectRef());
    probe.StartRoutine(Ticker(&log, "tick", 0.0f, &frameGone));
    scene.Step(kFrame);
    scene.Step(kFrame);
    EXPECT_EQ(Only(log, "tick").size(), 2u);
    EXPECT_EQ(scene.routineCount(), 1u);

    switch (how) {
      case How::RemoveObject:
        scene.Remove(probe.objectRef());
        break;
      case How::RemoveParent:
        scene.Remove(parent.objectRef());
        break;
      case How::HideObject:
        probe.gameObject().SetActive(false);
        break;
      case How::HideParent:
        parent.gameObject().SetActive(false);
        break;
    }
    EXPECT_EQ(scene.routineCount(), 0u);
    scene.Step(kFrame);
    EXPECT_TRUE(frameGone);
    if (how == How::HideObject)
      probe.gameObject().SetActive(true);
    if (how == How::HideParent)
      parent.gameObject().SetActive(true);
    for (int i = 0; i < 5; ++i)
      scene.Step(kFrame);
    EXPECT_EQ(Only(log, "tick").size(), 2u);  // not even after being shown again
    EXPECT_EQ(scene.routineCount(), 0u);
  }
}

TEST(RoutineStop, ARoutineThatRemovesItsOwnObjectEndsCleanly) {
  Scene scene;
  HookLog log;
  bool frameGone = false;
  Probe& probe = AddProbe(scene, &log, "p");
  probe.StartRoutine([](Scene* s, ObjectRef self, HookLog* out, bool* gone) -> Routine {
    FrameFlag guard(gone);
    co_await WaitForSeconds{0.0f};
    s->Remove(self);
    out->push_back("removed myself");
    co_await WaitForSeconds{0.0f};
    out->push_back("still running");
  }(&scene, probe.objectRef(), &log, &frameGone));
  for (int i = 0; i < 3; ++i)
    scene.Step(kFrame);
  EXPECT_EQ(Only(log, "removed myself").size(), 1u);
  EXPECT_TRUE(Only(log, "still running").empty());
  EXPECT_TRUE(frameGone);
}

TEST(RoutineStop, AFinishedRoutineIsCountedOutAndItsFrameDestroyed) {
  Scene scene;
  HookLog log;
  bool frameGone = false;
  Probe& probe = AddProbe(scene, &log, "p");
  probe.StartRoutine(Ticker(&log, "tick", 0.0f, &frameGone, 2));
  EXPECT_EQ(scene.routineCount(), 1u);
  scene.Step(kFrame);
  EXPECT_FALSE(frameGone);
  scene.Step(kFrame);
  EXPECT_EQ(scene.routineCount(), 0u);
  EXPECT_TRUE(frameGone);
  EXPECT_EQ(Only(log, "tick").size(), 2u);
}

TEST(RoutineStop, ARoutineStartedOnAHiddenObjectNeverRuns) {
  Scene scene;
  HookLog log;
  bool frameGone = false;
  Probe& probe = AddProbe(scene, &log, "p");
  probe.gameObject().SetActive(false);
  probe.StartRoutine(Holding(std::make_unique<FrameFlag>(&frameGone), &log));
  EXPECT_EQ(scene.routineCount(), 0u);
  EXPECT_TRUE(frameGone);
  probe.gameObject().SetActive(true);
  for (int i = 0; i < 3; ++i)
    scene.Step(kFrame);
  EXPECT_TRUE(Only(log, "holding").empty());  // not even up to its first wait
}

TEST(RoutineStop, ThrowingTheSceneAwayDestroysWaitingFrames) {
  bool frameGone = false;
  HookLog log;
  {
    Scene scene;
    AddProbe(scene, &log, "p").StartRoutine(Ticker(&log, "tick", 100.0f, &frameGone));
    scene.Step(kFrame);
    EXPECT_FALSE(frameGone);
  }
  EXPECT_TRUE(frameGone);
  // A routine never handed to the scene cleans up after itself too.
  bool unstartedGone = false;
  { Routine unstarted = Holding(std::make_unique<FrameFlag>(&unstartedGone), &log); }
  EXPECT_TRUE(unstartedGone);
}

}  // namespace
}  // namespace rf::enginetest
