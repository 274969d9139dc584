// Analytics reporting: the outside clients started once, the surviving controller, the stored
// level count and its binding to won levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_flow_fixture.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// Clients that write what is asked of them into one shared journal.
struct Journal {
  // One list for both clients keeps the order of calls between them, which separate lists would
  // lose.
  std::vector<std::string> calls;
};
// Reports itself as up once Init has been called, so a later controller meets a started client.
// The journal is held by reference and must outlive the client; the tests declare it before the
// services and the scene.
class JournalSocial final : public SocialClient {
 public:
  JournalSocial(Journal& j, bool initialized) : journal(j), initialized_(initialized) {}
  bool IsInitialized() const override { return initialized_; }
  void Init() override {
    journal.calls.push_back("social init");
    initialized_ = true;
  }
  void ActivateApp() override { journal.calls.push_back("social activate"); }
  Journal& journal;

 private:
  bool initialized_;
};
class JournalAnalytics final : public AnalyticsClient {
 public:
  explicit JournalAnalytics(Journal& j) : journal(j) {}
  void Initialize() override { journal.calls.push_back("analytics init"); }
  // Stays false even after Initialize, so a caller that asks gets no sign of an earlier start, and
  // a repeated one would show in the journal.
  bool initialized() const override { return false; }
  Journal& journal;
};

// Relies on Load running the callback before it returns, since the pointer set there is
// dereferenced at once.
AnalyticsController& AddController(Scene& scene) {
  AnalyticsController* added = nullptr;
  scene.Load(
      [&](Scene& s) { added = &s.CreateObject("Analytics")->AddBehaviour<AnalyticsController>(); });
  return *added;
}

// The stored count is not carried over: three resets take it from 1 to 4, yet one reset after the
// relaunch stores 2, not 5.
TEST(Analytics, TheLevelCountRestartsAtEveryLaunch) {
  TempFolder folder;
  {
    // The inner scope ends the first game before another is launched on the same folder.
    auto game = Launch(folder.path());
    game->Step(kFrame);
    AnalyticsController* controller = AnalyticsController::analyticsController(game->scene());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->level_count, 1);
    EXPECT_FALSE(game->scene().settings().HasKey("level_count"));  // nothing stored at launch
    for (int i = 0; i < 3; ++i)
      controller->ResetVar();
    EXPECT_EQ(game->scene().settings().GetInt("level_count"), 4);
  }
  auto relaunched = Launch(folder.path());
  relaunched->Step(kFrame);
  AnalyticsController::analyticsController(relaunched->scene())->ResetVar();
  EXPECT_EQ(relaunched->scene().settings().GetInt("level_count"), 2);
}

TEST(Analytics, SocialClientStartsBeforeTheAnalyticsClientOncePerRun) {
  struct Case {
    bool socialAlreadyUp;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, {"social init", "analytics init"}},
      {true, {"social activate", "analytics init"}},
  };
  for (const Case& c : cases) {
    Journal journal;
    Services services;
    services.social = std::make_shared<JournalSocial>(journal, c.socialAlreadyUp);
    services.analytics = std::make_shared<JournalAnalytics>(journal);
    Scene scene(services);
    AddController(scene);
    // Right after loading, only the social call may be in the journal; the analytics start has to
    // wait for a frame.
    EXPECT_EQ(journal.calls, std::vector<std::string>(c.expected.begin(), c.expected.begin() + 1));
    for (int i = 0; i < 5; ++i)
      scene.Step(kFrame);
    // Five frames add exactly one call, so a start repeated on each frame would make the list too
    // long.
    EXPECT_EQ(journal.calls, c.expected);
  }
}

TEST(Analytics, ASecondControllerRemovesItsOwnObjectAndLeavesTheFirst) {
  Journal journal;
  Services services;
  services.social = std::make_shared<JournalSocial>(journal, false);
  services.analytics = std::make_shared<JournalAnalytics>(journal);
  Scene scene(services);
  AnalyticsController& first = AddController(scene);
  ObjectRef neighbour = scene.CreateObject("neighbour");
  AnalyticsController& second = AddController(scene);
  // The handle can be asked later whether its object is still live.
  const ObjectRef secondObject = second.objectRef();
  EXPECT_EQ(AnalyticsController::analyticsController(scene), &first);
  EXPECT_FALSE(secondObject.IsLive());
  EXPECT_TRUE(first.objectRef().IsLive());
  EXPECT_TRUE(neighbour.IsLive());
  for (int i = 0; i < 3; ++i)
    scene.Step(kFrame);
  EXPECT_EQ(AnalyticsController::analyticsController(scene), &first);
  // The removed one never had a first frame: the analytics client was started once.
  EXPECT_EQ(std::count(journal.calls.begin(), journal.calls.end(), "analytics init"), 1);
  // The first controller found the social client down and called Init; the second found it up and
  // called ActivateApp before it was removed, hence one of each.
  EXPECT_EQ(std::count(journal.calls.begin(), journal.calls.end(), "social init"), 1);
  EXPECT_EQ(std::count(journal.calls.begin(), journal.calls.end(), "social activate"), 1);
}

TEST(Analytics, EveryWonLevelIsCountedAlsoAfterLevelEndsDropTheRunTimeListeners) {
  TempFolder folder;
  auto game = Launch(folder.path());
  Scene& scene = game->scene();
  game->Step(kFrame);
  GameManager& lifecycle = *GameManager::Instance(scene);
  // The second round is the telling one: a level end has run by then, and the win must still be
  // counted.
  for (int win = 1; win <= 2; ++win) {
    lifecycle.OnWin.Invoke();
    // Read with no frame in between, so the count has to be stored during Invoke itself: 2 after
    // the first win, 3 after the second.
    EXPECT_EQ(scene.settings().GetInt("level_count"), 1 + win);
    for (int i = 0; i < 5 * 60; ++i)
      game->Step(kFrame);  // the level end routine has run
  }
  EXPECT_EQ(lifecycle.levelnum, 3);
  // A lost level is not counted.
  lifecycle.OnLoose.Invoke();
  EXPECT_EQ(scene.settings().GetInt("level_count"), 3);
}

}  // namespace
}  // namespace rf::testing
