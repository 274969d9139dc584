// One level in memory at a time: wherever a build starts, the old level's objects are freed
// before the new level is built, and handles to them read "not live" from then on.
#include <gtest/gtest.h>

#include <string>

#include "session/maze_switch.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// The most the scene's pool ever held, against what it holds with one level: a level and a little
// (the levels of one size differ by a few blocks and coins).
void ExpectOneLevelAtATime(Scenario& s) {
  EXPECT_LE(s.scene().pooledBytesPeak(), s.scene().pooledBytes() * 115 / 100);
}

int Builds(const Scenario& s) {
  return s.LogCount("FINISH ");
}

// Asks for a retry from its frame hook, once asked to: a build run from inside a hook pass, with
// the passes after it still to walk the old level's entries.
class RetryFromAHook : public Behaviour {
 public:
  bool armed = false;
  void Update() override {
    if (!armed)
      return;
    armed = false;
    GameManager::Instance(scene())->Retry();
  }
};

TEST(LevelMemory, TheFirstFrameHoldsOneOfItsTwoLevelsAtATime) {
  for (int size : {31, 101}) {
    SCOPED_TRACE(size);
    Scenario s(5, size, size);
    s.Step();
    ASSERT_EQ(Builds(s), 2);
    ExpectOneLevelAtATime(s);
  }
}

TEST(LevelMemory, EveryNextLevelIsBuiltAfterTheOldOneIsFreed) {
  enum class Next { Won, Lost, Restart, Retry, RetryInAHook, MazeSwitch };
  struct Case {
    const char* name;
    Next next;
  };
  const Case cases[] = {
      {"a level won", Next::Won},
      {"a level lost", Next::Lost},
      {"a restart", Next::Restart},
      {"a retry", Next::Retry},
      {"a retry from a frame hook", Next::RetryInAHook},
      {"another seed's maze", Next::MazeSwitch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(9, 41, 41);
    GameObject& asker = *s.scene().CreateObject("asker").Get();
    RetryFromAHook& hook = asker.AddBehaviour<RetryFromAHook>();
    s.Step(2);
    const int before = Builds(s);
    const ObjectRef cell = s.scene().FindWithTag("Generated Ground");
    const Ref<Way> way = cell->GetBehaviour<Way>();
    const ObjectRef coin = s.scene().FindWithTag("Bonus");
    ASSERT_TRUE(way.IsLive() && coin.IsLive());
    switch (c.next) {
      case Next::Won:
        s.game().Win();
        break;
      case Next::Lost:
        s.game().Loose();
        break;
      case Next::Restart:
        s.game().Restart();
        break;
      case Next::Retry:
        s.game().Retry();
        break;
      case Next::RetryInAHook:
        hook.armed = true;
        break;
      case Next::MazeSwitch:
        StartFirstMazeOf(s.scene(), 77);
        break;
    }
    // A level end waits for its routine; the others build at once.
    const auto built = [&] { return Builds(s) > before; };
    if (!built()) {
      ASSERT_NE(StepUntil(s, built, 400), -1);
    }
    EXPECT_FALSE(cell.IsLive());
    EXPECT_FALSE(way.IsLive());
    EXPECT_FALSE(coin.IsLive());
    ExpectOneLevelAtATime(s);
    // The new level is whole and plays on.
    EXPECT_GT(s.scene().CountWithTag("Generated Ground"), 0u);
    EXPECT_EQ(s.scene().CountWithTag("Drill"), 1u);
    s.Step(30);
    ExpectOneLevelAtATime(s);
  }
}

}  // namespace
}  // namespace rf::testing
