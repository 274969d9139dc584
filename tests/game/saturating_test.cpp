// Counts that the game stores or shows never wrap round at the largest int.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "game/analytics_controller.h"
#include "game/saturating.h"
#include "game/ui_manager.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();

TEST(SaturatingIncrement, CountsUpToTheMaximumAndStaysThere) {
  struct Case {
    int count, expected;
  };
  // Negative counts step up like the others, even from the smallest int. Only the largest int is
  // held, since adding one to it would overflow.
  for (Case c : {Case{0, 1}, Case{1, 2}, Case{-1, 0},
                 Case{std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1},
                 Case{kMax - 1, kMax}, Case{kMax, kMax}}) {
    EXPECT_EQ(SaturatingIncrement(c.count), c.expected) << c.count;
  }
}

// Each counter, one step below and at its maximum, counted once more by the game itself.
TEST(SaturatingIncrement, EveryStoredOrShownCountOfTheGameStopsAtTheMaximum) {
  // One counter: `set` puts a value into the running game, `count` makes the game itself add one,
  // `read` takes the number back and `shown` the text of it.
  struct Case {
    const char* name;
    std::function<void(Scenario&, int)> set;
    std::function<void(Scenario&)> count;
    std::function<int(Scenario&)> read;
    std::function<std::string(Scenario&)> shown;
  };
  // The lookups take the scenario as an argument because the table is built once, while every case
  // and start value gets a scene of its own.
  const auto coins = [](Scenario& s) -> UIManager& { return *UIManager::Instance(s.scene()); };
  const auto analytics = [](Scenario& s) -> AnalyticsController& {
    return *AnalyticsController::analyticsController(s.scene());
  };
  // Coins and level count are set in the object but read from the settings, so the capped number
  // must also reach the store. "Level " is six characters long, so substr(6) leaves just the
  // digits. Levels won and lost have their fields turned into text here.
  const Case cases[] = {
      {"coins", [&](Scenario& s, int v) { coins(s).Coins = v; },
       [&](Scenario& s) { coins(s).CountCoin(); },
       [](Scenario& s) { return s.scene().settings().GetInt(kCoinsKey, 0); },
       [&](Scenario& s) { return coins(s).CoinsText->text; }},
      {"level number", [](Scenario& s, int v) { s.game().levelnum = v; },
       [](Scenario& s) { s.game().OnWin.Invoke(); }, [](Scenario& s) { return s.game().levelnum; },
       [](Scenario& s) { return s.game().LevelNum->text.substr(6); }},
      {"levels won", [](Scenario& s, int v) { s.game().levelsWon = v; },
       [](Scenario& s) { s.game().Win(); }, [](Scenario& s) { return s.game().levelsWon; },
       [](Scenario& s) { return std::to_string(s.game().levelsWon); }},
      {"levels lost", [](Scenario& s, int v) { s.game().levelsLost = v; },
       [](Scenario& s) { s.game().Loose(); }, [](Scenario& s) { return s.game().levelsLost; },
       [](Scenario& s) { return std::to_string(s.game().levelsLost); }},
      {"level count", [&](Scenario& s, int v) { analytics(s).level_count = v; },
       [&](Scenario& s) { analytics(s).ResetVar(); },
       [](Scenario& s) { return s.scene().settings().GetInt(kLevelCountKey, 0); },
       [&](Scenario& s) { return std::to_string(analytics(s).level_count); }},
  };
  for (const Case& c : cases) {
    // From one below, the count must still reach the maximum; from the maximum, it must stay
    // there. Both starts therefore expect the same number.
    for (int start : {kMax - 1, kMax}) {
      SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(start));
      Scenario s(7);
      s.Step();
      c.set(s, start);
      c.count(s);
      EXPECT_EQ(c.read(s), kMax);
      EXPECT_EQ(c.shown(s), std::to_string(kMax));
    }
  }
}

// A coin picked up with no counter in the scene goes straight into the store, and stops there too.
TEST(SaturatingIncrement, ACoinWithNoCounterStopsTheStoredCountAtTheMaximum) {
  Scenario s(7);
  s.Step();
  s.scene().Remove(s.scene().FindBehaviour<UIManager>()->objectRef());
  s.Step();
  // The store is filled with the counter already gone, so no UIManager can write its own count
  // over it.
  s.scene().settings().SetInt(kCoinsKey, kMax);
  ObjectRef coin;
  // Coins that are not active are passed over, and the last active one is kept.
  for (const ObjectRef& c : s.scene().FindAllWithTag("Bonus")) {
    if (c->activeInHierarchy())
      coin = c;
  }
  ASSERT_TRUE(coin.IsLive());
  s.scene().FindWithTag("Drill")->transform().SetPosition(coin->transform().position());
  s.Step(3);
  // Without this check the test would also pass if nothing had been picked up, as the stored count
  // is the same before and after.
  ASSERT_FALSE(coin.IsLive()) << "the drill picked the coin up";
  EXPECT_EQ(s.scene().settings().GetInt(kCoinsKey, 0), kMax);
}

}  // namespace
}  // namespace rf::testing
