// Coins: which ones show, how they spin, and how a contact counts them, shows them and keeps
// them across runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "content/scene_templates.h"
#include "game/coin_controller.h"
#include "game/coin_spin.h"
#include "game/game_flow_fixture.h"
#include "platform/camera.h"
#include "platform/touch_driver.h"
#include "session/autoplayer.h"
#include "session/cell_pointer.h"
#include "session/game_state.h"
#include "support/log_capture.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// The returned refs stay usable after a coin has been collected: a caller asks IsLive() on them to
// see that it is gone. Hidden coins carry the same tag, so the active check is what leaves them
// out.
std::vector<ObjectRef> ShownCoins(Scene& scene) {
  std::vector<ObjectRef> shown;
  for (ObjectRef coin : scene.FindAllWithTag("Bonus")) {
    if (coin->activeInHierarchy())
      shown.push_back(coin);
  }
  return shown;
}

// Enough frames for at least one physics step.
void StepPhysics(Scene& scene) {
  // A frame may be too short to reach the next fixed step, so the loop watches the step counter
  // instead of trusting a single Step. It ends only if the scene's time advances.
  const int64_t before = scene.time().fixedStepCount;
  while (scene.time().fixedStepCount == before)
    scene.Step(kFrame);
}

TEST(Coins, DrillAndTrainCollectThreeCoinsAndTheCountCarriesOverToTheNextRun) {
  TempFolder folder;
  {
    // The first game lives in this inner block so that it is destroyed before the second launch
    // opens the same folder. What the second one shows can then come only from what was stored
    // there.
    auto game = Launch(folder.path());
    Scene& scene = game->scene();
    LogCapture log(scene.log());
    scene.Step(kFrame);
    EXPECT_EQ(CoinText(scene), "0");  // a fresh install
    const std::vector<ObjectRef> coins = ShownCoins(scene);
    ASSERT_GE(coins.size(), 3u);
    ObjectRef drill = scene.FindWithTag("Drill");
    ObjectRef train = scene.FindWithTag("train");
    ASSERT_TRUE(drill && train);
    // The vehicles ride at the coins' height: standing where a coin floats collects it.
    const ObjectRef riders[3] = {drill, train, drill};
    // Each coin gets its own physics step, so a failure names the coin. The drill takes coins 0
    // and 2 and the train coin 1, which shows that either vehicle can collect.
    for (int i = 0; i < 3; ++i) {
      riders[i]->transform().SetPosition(coins[static_cast<size_t>(i)]->transform().position());
      StepPhysics(scene);
      EXPECT_FALSE(coins[static_cast<size_t>(i)].IsLive()) << "coin " << i;
    }
    EXPECT_EQ(scene.settings().GetInt("Coins"), 3);
    EXPECT_EQ(CoinText(scene), "3");
    EXPECT_EQ(UIManager::Instance(scene)->Coins, 3);
    EXPECT_EQ(log.Count("Coin collected"), 3);
    // The comparison is with the count before the first contact, so it also fails if a rider swept
    // up a neighbouring coin on the way.
    EXPECT_EQ(ShownCoins(scene).size(), coins.size() - 3);
    const std::string state = GameStateJson(scene, 7);
    EXPECT_NE(state.find("\"coins\":3"), std::string::npos) << state;
    EXPECT_NE(state.find("\"coin_text\":\"3\""), std::string::npos) << state;
  }
  // A different seed builds a different level, so the 3 read below cannot depend on the maze and
  // has to come from the folder.
  auto again = Launch(folder.path(), 8);
  again->scene().Step(kFrame);
  EXPECT_EQ(CoinText(again->scene()), "3");
  EXPECT_EQ(UIManager::Instance(again->scene())->Coins, 3);
}

TEST(Coins, PlayedLevelsCountEveryCoinTheVehiclesPickUp) {
  TempFolder folder;
  auto game = Launch(folder.path(), 3);
  Scene& scene = game->scene();
  LogCapture log(scene.log());
  TouchDriver touches(scene.input());
  Autoplayer player(AutoplayMode::Shortest);
  GameManager* lifecycle = nullptr;
  // The cap of 3600 frames ends the loop if the autoplayer gets stuck. The pointer starts null and
  // is fetched again after each frame, because the manager has no instance until the game has
  // stepped.
  for (int frame = 0; frame < 60 * 60 && (lifecycle == nullptr || lifecycle->levelsWon < 3);
       ++frame) {
    // The order matters: the touch frame is opened, the player puts its touches into it, and only
    // then does the game step and read them.
    touches.BeginFrame();
    player.BeforeFrame(scene, touches);
    game->Step(kFrame);
    lifecycle = GameManager::Instance(scene);
  }
  ASSERT_EQ(lifecycle->levelsWon, 3);
  // The log is an independent tally. The folder started empty, so the stored count and the label
  // must both equal it, with no coins lost when one level gives way to the next.
  const int collected = log.Count("Coin collected");
  EXPECT_GT(collected, 0);
  EXPECT_EQ(scene.settings().GetInt("Coins"), collected);
  EXPECT_EQ(CoinText(scene), std::to_string(collected));
}

// A bare scene with the coin counter, the scenery templates and a probe with a body.
class CoinScene : public ::testing::Test {
 protected:
  // The label is made before the counter because the counter is handed a reference to it. Neither
  // has had a first frame when SetUp returns, and one test below relies on that.
  void SetUp() override {
    scene.Load([this](Scene& s) {
      AddSceneryTemplates(s, templates);
      label = &s.CreateObject("Coin Text")->AddBehaviour<TextLabel>();
      counter = &AddUIManager(s, *label);
    });
  }
  // A new coin may come out hidden by its random draw, so it is switched on explicitly. Without
  // this, tests that need a coin at a given place would depend on the seed.
  ObjectRef ShownCoin(Vec3 at) {
    ObjectRef coin = scene.Instantiate(templates.coin, at);
    coin->SetActive(true);
    return coin;
  }
  ObjectRef Probe(Vec3 at, Vec3 size) {
    ObjectRef probe = scene.CreateObject("probe");
    probe->hasBody = true;
    probe->AddBoxCollider({}, size);
    probe->transform().SetPosition(at);
    return probe;
  }

  Scene scene{{}, 3};
  SceneTemplates templates;
  TextLabel* label = nullptr;
  UIManager* counter = nullptr;
};

// Guards against a count that is read once and written twice: two contacts in one step must give
// 2, not 1.
TEST_F(CoinScene, TwoCoinsEnteredInTheSameStepBothCount) {
  scene.Step(kFrame);
  ObjectRef a = ShownCoin({0, 1, 0});
  ObjectRef b = ShownCoin({1, 1, 0});
  scene.Step(kFrame);  // the coins' first frame
  // The box is 2 wide and centred at x = 0.5, so it spans -0.5 to 1.5 and covers both coins, at x
  // = 0 and x = 1, from the moment it appears.
  Probe({0.5f, 1, 0}, {2.0f, 0.5f, 0.5f});
  StepPhysics(scene);
  EXPECT_FALSE(a.IsLive());
  EXPECT_FALSE(b.IsLive());
  EXPECT_EQ(counter->Coins, 2);
  EXPECT_EQ(scene.settings().GetInt("Coins"), 2);
  EXPECT_EQ(label->text, "2");
}

TEST_F(CoinScene, ACoinCountsOnceAndOnlyOnFirstContact) {
  scene.Step(kFrame);
  ObjectRef coin = ShownCoin({0, 1, 0});
  // Two bodies touching it in the same step, and staying there.
  Probe({0, 1, 0}, {0.5f, 0.5f, 0.5f});
  // This box spans x from -0.05 to 0.45 and the other from -0.25 to 0.25, so both cover the coin's
  // centre in the same step. A coin that counted per contact would give 2.
  Probe({0.2f, 1, 0}, {0.5f, 0.5f, 0.5f});
  for (int i = 0; i < 10; ++i)
    scene.Step(kFrame);
  EXPECT_FALSE(coin.IsLive());
  EXPECT_EQ(counter->Coins, 1);
  EXPECT_EQ(label->text, "1");
}

TEST_F(CoinScene, AHiddenCoinIsNeverCollected) {
  scene.Step(kFrame);
  ObjectRef coin = ShownCoin({0, 1, 0});
  coin->SetActive(false);
  Probe({0, 1, 0}, {0.5f, 0.5f, 0.5f});
  for (int i = 0; i < 10; ++i)
    scene.Step(kFrame);
  EXPECT_TRUE(coin.IsLive());
  EXPECT_EQ(counter->Coins, 0);
  EXPECT_EQ(label->text, "0");
  // A missing key is stricter than a stored 0: it shows that nothing was written at all.
  EXPECT_FALSE(scene.settings().HasKey("Coins"));
}

TEST_F(CoinScene, SixCoinsInTenAreHiddenAtCreation) {
  // Replay the scene's random source: a coin is hidden exactly when its draw is below 60.
  Random replay(scene.random().seed());
  int hidden = 0;
  for (int i = 0; i < 400; ++i) {
    ObjectRef coin = scene.Instantiate(templates.coin, {});
    const int r = replay.Range(0, 100);
    EXPECT_EQ(coin->activeSelf(), r >= 60) << "draw " << r;
    hidden += coin->activeSelf() ? 0 : 1;
  }
  // 60 in 100 of 400 coins is 240. The standard deviation is about 10, so the margin of 30 is
  // roughly three of them.
  EXPECT_NEAR(hidden, 240, 30);
}

// The tilt tells the two possible axes apart: a turn about the coin's own up leaves that axis
// where it was, while a turn about the world's up would swing it round.
TEST_F(CoinScene, ACoinSpinsTwentyDegreesPerSecondAboutItsOwnUpAtAnyFrameRate) {
  for (int fps : {30, 60, 144}) {
    ObjectRef coin = ShownCoin({0, 1, 0});
    const Quat tilt = AngleAxis(90.0f, Vec3::Right());  // its up axis lies along the world's -z
    coin->transform().SetRotation(tilt);
    const Vec3 up = coin->transform().up();
    // The loop runs for one and a half seconds at each rate: 45, 90 or 216 frames. At 20 degrees
    // per second that makes 30 degrees every time.
    for (int i = 0; i < fps * 3 / 2; ++i)
      scene.Step(1.0f / static_cast<float>(fps));
    EXPECT_NEAR(Angle(tilt, coin->transform().rotation()), 30.0f, 0.01f) << fps << " fps";
    EXPECT_LT(Distance(coin->transform().up(), up), 1e-5f) << fps << " fps";
    scene.Remove(coin);
  }
}

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 are equal as floats but differ
// here, and a NaN can match itself.
std::array<uint32_t, 4> Bits(const Quat& q) {
  return {std::bit_cast<uint32_t>(q.x), std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z),
          std::bit_cast<uint32_t>(q.w)};
}

// A coin's turn worked out one frame at a time: each frame's angle makes a step about the up axis
// (made again only when the angle changes), and the rotation is multiplied by it.
class StepByStepSpin {
 public:
  // The scratch transform is held by reference and must outlive this object. Several spins can
  // share one, because Frame loads the rotation into it and takes the result back out before
  // returning.
  StepByStepSpin(Transform& scratch, Quat start, float speed)
      : scratch_(scratch), rotation_(start), speed_(speed) {}
  void Frame(float deltaTime) {
    const float degrees = speed_ * deltaTime;
    // A frame of no time gives 0 degrees, which is remade as a step like any other angle. A
    // changed speed needs no special care, since it changes the product and so forces a new step.
    if (degrees != stepDegrees_) {
      stepDegrees_ = degrees;
      step_ = AngleAxis(degrees, Vec3::Up());
    }
    scratch_.localRotation = rotation_;
    scratch_.RotateLocalBy(step_);
    rotation_ = scratch_.localRotation;
  }
  void SetSpeed(float speed) { speed_ = speed; }
  Quat rotation() const { return rotation_; }

 private:
  Transform& scratch_;
  Quat rotation_;
  float speed_;
  float stepDegrees_ = 0.0f;
  Quat step_ = Quat::Identity();
};

// A level has a coin over every other ground cell: tens of thousands on a big board. The
// frame's step is the spin's, not each coin's.
static_assert(sizeof(CoinController) <= 64);

TEST_F(CoinScene, CoinsTurnBitForBitAsTheirFrameByFrameProduct) {
  scene.Step(kFrame);
  // Coins side by side that share a rotation, a speed, both or neither; one shown late, one
  // hidden for a while, one whose speed changes.
  struct Case {
    const char* name;
    Quat start;
    float speed;
    int shownAt;
    // Hidden from the first of these frames up to, but not including, the second: 200 and 260 hide
    // the coin for 60 frames. In these fields -1 matches no frame.
    int hiddenFrom, hiddenTo;
    int speedChangeAt;
  };
  const Quat tilt = AngleAxis(90.0f, Vec3::Right());
  const Case cases[] = {
      {"plain", Quat::Identity(), 20.0f, 0, -1, -1, -1},
      {"plain twin", Quat::Identity(), 20.0f, 0, -1, -1, -1},
      {"tilted", tilt, 20.0f, 0, -1, -1, -1},
      {"plain again", Quat::Identity(), 20.0f, 0, -1, -1, -1},
      {"faster", Quat::Identity(), 45.5f, 0, -1, -1, -1},
      {"shown late", Quat::Identity(), 20.0f, 150, -1, -1, -1},
      {"hidden a while", Quat::Identity(), 20.0f, 0, 200, 260, -1},
      {"sped up", Quat::Identity(), 20.0f, 0, -1, -1, 320},
  };
  Transform& scratch = scene.CreateObject("scratch")->transform();
  std::vector<ObjectRef> coins;
  std::vector<StepByStepSpin> references;
  for (const Case& c : cases) {
    coins.push_back(ShownCoin({0, 1, 0}));
    coins.back()->transform().localRotation = c.start;
    coins.back()->GetBehaviour<CoinController>()->speed = c.speed;
    // ShownCoin has already switched the coin on, so a late one is switched off again before any
    // frame can turn it.
    if (c.shownAt > 0)
      coins.back()->SetActive(false);
    references.emplace_back(scratch, c.start, c.speed);
  }
  // Frame lengths that change now and then, a frame of no time among them.
  const float frames[] = {1.0f / 60, 1.0f / 60, 1.0f / 30, 0.0f, 1.0f / 144, 1.0f / 60, 0.05f};
  for (int frame = 0; frame < 420; ++frame) {
    // Changes are made before the step so that they take effect in this very frame. A speed change
    // goes to the coin and its reference together, or the two would part by one frame.
    for (size_t i = 0; i < coins.size(); ++i) {
      const Case& c = cases[i];
      if (frame == c.shownAt && frame > 0)
        coins[i]->SetActive(true);
      if (frame == c.hiddenFrom)
        coins[i]->SetActive(false);
      if (frame == c.hiddenTo)
        coins[i]->SetActive(true);
      if (frame == c.speedChangeAt) {
        coins[i]->GetBehaviour<CoinController>()->speed = 33.0f;
        references[i].SetSpeed(33.0f);
      }
    }
    // Each length lasts 25 frames, so the list repeats after 175 and frames 75 to 99 take no time.
    // Changing lengths make the rounding depend on the order of the products, which a single
    // multiplication by the total angle would not reproduce.
    const float deltaTime = frames[(frame / 25) % std::size(frames)];
    scene.Step(deltaTime);
    for (size_t i = 0; i < coins.size(); ++i) {
      const Case& c = cases[i];
      // Hidden time is lost, not made up later: the reference stands still while the coin is
      // hidden. The comparison below still runs on those frames, so it also fails if a hidden coin
      // turns.
      const bool hidden = frame < c.shownAt || (frame >= c.hiddenFrom && frame < c.hiddenTo);
      if (!hidden)
        references[i].Frame(deltaTime);
      ASSERT_EQ(Bits(coins[i]->transform().localRotation), Bits(references[i].rotation()))
          << c.name << " at frame " << frame;
    }
  }
}

// Only the given point is tested, not the coin's extent, and the edges count as inside. Depth is
// ignored, which suits the cameras here because they look down on the coins from above.
bool InView(const Camera& camera, Vec2 screen, Vec3 point) {
  const Vec3 p = camera.WorldToScreenPoint(point, screen);
  return p.x >= 0.0f && p.x <= screen.x && p.y >= 0.0f && p.y <= screen.y;
}

TEST_F(CoinScene, CoinsOutOfViewWaitAndComeBackWithTheTurnOfEveryFrameTheyMissed) {
  scene.Step(kFrame);
  // A row of coins far longer than the view, and a camera looking straight down that sweeps
  // along it and back.
  Camera& camera = scene.CreateObject("camera")->AddBehaviour<Camera>();
  camera.orthographicSize = 2.0f;
  scene.SetMainCamera(&camera);
  constexpr int kCoins = 300;
  std::vector<ObjectRef> coins;
  for (int i = 0; i < kCoins; ++i)
    coins.push_back(ShownCoin({static_cast<float>(i), 1, 0}));
  Transform& scratch = scene.CreateObject("scratch")->transform();
  StepByStepSpin reference(scratch, Quat::Identity(), 20.0f);
  const float frames[] = {1.0f / 60, 1.0f / 60, 1.0f / 30, 0.0f, 1.0f / 144, 1.0f / 60, 0.05f};
  const Vec2 screen = scene.screenSize();
  std::vector<char> leftView(kCoins, 0);
  std::vector<std::array<uint32_t, 4>> before(kCoins);
  int cameBack = 0;
  size_t mostVisited = 0;
  constexpr int kSweep = 900;
  for (int frame = 0; frame < kSweep; ++frame) {
    // The position rises from 0 to 450 and falls back to 1. Scaled by 299 / 450, the camera
    // reaches the last coin at x = 299 in mid-sweep, moving about two thirds of a unit per frame.
    const float along = static_cast<float>(frame < kSweep / 2 ? frame : kSweep - frame);
    const float x = along * (kCoins - 1) / (kSweep / 2);
    camera.transform().SetPosition({x, 10, 0});
    // The view direction is straight down, parallel to the world's up, so another axis has to
    // settle which way is up on the screen.
    camera.transform().LookAt({x, 0, 0}, Vec3::Forward());
    for (int i = 0; i < kCoins; ++i)
      before[i] = Bits(coins[i]->transform().localRotation);
    const float deltaTime = frames[(frame / 20) % std::size(frames)];
    scene.Step(deltaTime);
    // One reference serves all 300 coins, since they share their start, speed and frames. It
    // advances every frame, seen or not, so a coin coming into view is measured against its whole
    // missed turn.
    reference.Frame(deltaTime);
    mostVisited = std::max(mostVisited, scene.PassState<CoinSpin>().visitedLastFrame());
    for (int i = 0; i < kCoins; ++i) {
      const Transform& coin = coins[i]->transform();
      // Coins between the edge of the view and 10 units away are left unchecked, because they may
      // be turned or may wait. A coin counts as having left only beyond that distance, and
      // clearing its mark on return counts each return once.
      if (InView(camera, screen, coin.position())) {
        ASSERT_EQ(Bits(coin.localRotation), Bits(reference.rotation()))
            << "coin " << i << " at frame " << frame;
        cameBack += leftView[i];
        leftView[i] = 0;
      } else if (std::abs(coin.position().x - x) > 10.0f) {
        // Far out of view a coin is not touched at all.
        ASSERT_EQ(Bits(coin.localRotation), before[i]) << "coin " << i << " at frame " << frame;
        leftView[i] = 1;
      }
    }
  }
  // Without this the test could pass with hardly a coin having waited and caught up. Coins that
  // start far away are marked in the first frames, so their first arrival counts too.
  EXPECT_GT(cameBack, kCoins / 2);
  // The work must follow the size of the view and not the length of the row: at most 20 of the 300
  // coins in any frame.
  EXPECT_LE(mostVisited, 20u);
  EXPECT_EQ(scene.PassState<CoinSpin>().trackCount(), 1u);  // they all started together
}

TEST_F(CoinScene, CoinsDrawnAFewPixelsAcrossWaitAndTurnBackWhenTheViewComesClose) {
  scene.Step(kFrame);
  Camera& camera = scene.CreateObject("camera")->AddBehaviour<Camera>();
  camera.transform().SetPosition({5, 10, 5});
  camera.transform().LookAt({5, 0, 5}, Vec3::Forward());
  scene.SetMainCamera(&camera);
  std::vector<ObjectRef> coins;
  for (int i = 0; i < 100; ++i)
    coins.push_back(ShownCoin({static_cast<float>(i % 10), 1, static_cast<float>(i / 10)}));
  Transform& scratch = scene.CreateObject("scratch")->transform();
  StepByStepSpin reference(scratch, Quat::Identity(), 20.0f);
  // Half the view's height in world units, and whether a coin (0.4 across, 1280 pixels high)
  // is drawn large enough to turn.
  const std::pair<float, bool> zooms[] = {
      {5.0f, true}, {70.0f, false}, {60.0f, true}, {200.0f, false}, {3.0f, true}};
  // A coin's width in pixels is 0.4 * 1280 / (2 * size): about 3.7 at 70 and 4.3 at 60. The limit
  // of four pixels falls at a size of 64, so these two zooms lie close on either side of it.
  for (auto [size, turns] : zooms) {
    SCOPED_TRACE(size);
    camera.orthographicSize = size;
    for (int frame = 0; frame < 40; ++frame) {
      // Coin 55 stands at (5, 5), right under the camera, so it is in view at every zoom and only
      // its drawn size can make it wait.
      const std::array<uint32_t, 4> before = Bits(coins[55]->transform().localRotation);
      scene.Step(kFrame);
      // The reference also advances through the zooms where the coin waits. The first frame of the
      // next close zoom must therefore already show all 40 missed frames.
      reference.Frame(kFrame);
      const std::array<uint32_t, 4> now = Bits(coins[55]->transform().localRotation);
      if (turns)
        ASSERT_EQ(now, Bits(reference.rotation())) << "frame " << frame;
      else
        ASSERT_EQ(now, before) << "frame " << frame;
      EXPECT_EQ(scene.PassState<CoinSpin>().visitedLastFrame() > 0, turns);
    }
  }
}

TEST(Coins, CoinsThatMayMoveOrStandFarOutTurnEveryFrameWhereverTheyAre) {
  struct Case {
    const char* name;
    Vec3 at;
    bool isStatic;
  };
  const Case cases[] = {
      {"may move", {500, 1, 0}, false},
      {"far out", {2e7f, 1, 0}, true},
      {"far apart from the others", {5000, 1, 5000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene({}, 3);
    SceneTemplates templates;
    scene.Load([&](Scene& s) { AddSceneryTemplates(s, templates); });
    Camera& camera = scene.CreateObject("camera")->AddBehaviour<Camera>();
    camera.transform().SetPosition({0, 10, 0});
    camera.transform().LookAt({0, 0, 0}, Vec3::Forward());
    scene.SetMainCamera(&camera);
    auto shown = [&](Vec3 at) {
      ObjectRef coin = scene.Instantiate(templates.coin, at);
      coin->SetActive(true);
      return coin;
    };
    for (int i = 0; i < 100; ++i)
      shown({static_cast<float>(i % 10), 1, static_cast<float>(i / 10)});
    ObjectRef odd = shown(c.at);
    // Set before the coin's first frame, so that the spin meets it with this value from the start.
    odd->isStatic = c.isStatic;
    Transform& scratch = scene.CreateObject("scratch")->transform();
    StepByStepSpin reference(scratch, Quat::Identity(), 20.0f);
    for (int frame = 0; frame < 30; ++frame) {
      scene.Step(kFrame);
      reference.Frame(kFrame);
    }
    // The camera never moves towards the odd coin, so nothing prompts a late catch-up. A coin left
    // waiting would still have its starting rotation here and fail.
    EXPECT_EQ(Bits(odd->transform().localRotation), Bits(reference.rotation()));
  }
}

TEST(Coins, OnABigBoardAFrameTurnsOnlyTheCoinsNearTheViewAndEveryCoinSeenHasItsWholeTurn) {
  Scenario s(1, 101, 101);
  Scene& scene = s.scene();
  Autoplayer player(AutoplayMode::Shortest);
  // Coins first shown after the same frame start together: one frame-by-frame turn for each
  // such group, from the rotation the group had then.
  Transform& scratch = scene.CreateObject("scratch")->transform();
  std::vector<StepByStepSpin> groups;
  std::unordered_map<uint64_t, size_t> groupOf;  // by object id
  std::unordered_map<uint64_t, char> leftView;
  auto key = [](ObjectRef coin) {
    // The index fills the high 32 bits and the generation the low ones, so index 5 with generation
    // 2 gives 5 * 2^32 + 2. A later object that reuses an index under a new generation gets a key
    // of its own.
    return (uint64_t{coin.id().index} << 32) | coin.id().generation;
  };
  int cameBack = 0;
  size_t mostVisited = 0, mostRunning = 0;
  for (int frame = 0; frame < 900; ++frame) {
    s.Play(player, 1);
    // Existing groups advance after the game's frame and before new coins are looked for. A group
    // made below takes its rotation as it stands after this frame, so it must not be advanced
    // until the next one.
    for (StepByStepSpin& group : groups)
      group.Frame(kFrame);
    const Camera& camera = *scene.mainCamera();
    size_t running = 0;
    // Marks where this frame's group would go. With three groups, the first new coin finds the
    // size still 3 and adds a fourth; later new coins find 4 and join it.
    const size_t firstNew = groups.size();
    for (ObjectRef coin : scene.FindAllWithTag("Bonus")) {
      if (!coin->activeInHierarchy())
        continue;
      ++running;
      const Quat& rotation = coin->transform().localRotation;
      auto [at, isNew] = groupOf.try_emplace(key(coin), groups.size());
      if (isNew) {
        if (groups.size() == firstNew)
          groups.emplace_back(scratch, rotation, 20.0f);
        // The index stored by try_emplace is provisional: for the second and later new coins of a
        // frame it lies one past the last group, so it is set again once the group exists.
        at->second = groups.size() - 1;
        ASSERT_EQ(Bits(rotation), Bits(groups.back().rotation()));
        continue;
      }
      // Seen, and drawn large enough (four pixels across) to show its turn.
      const bool large = 0.4f * scene.screenSize().y >= 4.0f * 2.0f * camera.orthographicSize;
      // The size test matters as much as the position: while the camera is far out, a coin on
      // screen may rightly be waiting, and its rotation would not match its group's.
      const bool seen = large && InView(camera, scene.screenSize(), coin->transform().position());
      if (seen) {
        ASSERT_EQ(Bits(rotation), Bits(groups[at->second].rotation())) << "frame " << frame;
        cameBack += leftView[key(coin)];
      }
      // Any frame in which the coin is out of view or too small marks it, so the next time it is
      // seen counts as a return.
      leftView[key(coin)] = seen ? 0 : 1;
    }
    // The level opens on the whole board, and the camera then comes down to the drawing.
    if (frame >= 120) {
      mostVisited = std::max(mostVisited, scene.PassState<CoinSpin>().visitedLastFrame());
      mostRunning = std::max(mostRunning, running);
    }
  }
  // Shows that the limit below means something: over a thousand coins are showing while at most
  // 150 are visited in a frame.
  EXPECT_GT(mostRunning, 1000u);
  EXPECT_LE(mostVisited, 150u);
  EXPECT_GT(cameBack, 0);
}

TEST_F(CoinScene, AContactBeforeTheCountersFirstFrameKeepsWhatEarlierRunsCollected) {
  scene.settings().SetInt("Coins", 5);
  ObjectRef coin = ShownCoin({0, 1, 0});
  ASSERT_EQ(UIManager::Instance(scene), nullptr);  // nothing has had a first frame yet
  // The second, smaller box is there because adding it returns the Collider that the direct call
  // below needs. No frame has run, so physics has not reported a contact of its own.
  Collider& probe = Probe({0, 1, 0}, {0.5f, 0.5f, 0.5f})->AddBoxCollider({}, {0.1f, 0.1f, 0.1f});
  coin->GetBehaviour<CoinController>()->OnTriggerEnter(probe);
  EXPECT_EQ(scene.settings().GetInt("Coins"), 6);
  EXPECT_EQ(label->text, "6");
  // The counter's first frame must take up the 6 just stored and not put back 5 or 0. The probe
  // still overlaps the coin's place, so a second count would show as 7.
  scene.Step(kFrame);
  EXPECT_EQ(UIManager::Instance(scene), counter);
  EXPECT_EQ(counter->Coins, 6);
  EXPECT_EQ(label->text, "6");
}

TEST(Coins, WithNoCounterInTheSceneACoinStillGoesIntoTheStore) {
  Scene scene({}, 3);
  SceneTemplates templates;
  scene.Load([&](Scene& s) { AddSceneryTemplates(s, templates); });
  scene.settings().SetInt("Coins", 2);
  ObjectRef coin = scene.Instantiate(templates.coin, {0, 1, 0});
  coin->SetActive(true);
  ObjectRef probe = scene.CreateObject("probe");
  probe->hasBody = true;
  // The probe itself is not moved; the box's own centre lifts it to the coin's height.
  probe->AddBoxCollider({0, 1, 0}, {0.5f, 0.5f, 0.5f});
  for (int i = 0; i < 3; ++i)
    scene.Step(kFrame);
  EXPECT_FALSE(coin.IsLive());
  EXPECT_EQ(scene.settings().GetInt("Coins"), 3);
}

TEST(Coins, EveryOtherGroundCellCarriesACoinThatNeverStopsThePointer) {
  Scenario s(11);
  s.Step();
  Scene& scene = s.scene();
  const auto ground = scene.FindAllWithTag("Generated Ground");
  ASSERT_FALSE(ground.empty());
  size_t carriers = 0;
  int checked = 0;
  for (ObjectRef cell : ground) {
    const Vec3 at = cell->transform().position();
    // The coins form a chequerboard: (1, 1) sums to 2 and carries one, (1, 2) sums to 3 and does
    // not. Hidden coins are children too, so the child count holds whatever their draws were.
    const bool carries = (static_cast<int>(at.x) + static_cast<int>(at.z)) % 2 == 0;
    ASSERT_EQ(cell->children().size(), carries ? 1u : 0u);
    if (!carries)
      continue;
    ++carriers;
    ObjectRef coin = cell->children().front();
    EXPECT_TRUE(coin->CompareTag("Bonus"));
    EXPECT_EQ(coin->transform().position(), (cell->transform().position() + Vec3{0, 1, 0}));
    if (!coin->activeInHierarchy())
      continue;
    // The pointer's ray over a shown coin still finds the ground cell beneath it.
    const Vec3 p = cell->transform().position();
    const Vec2 screen = CellScreenPoint(scene, static_cast<int>(p.x), static_cast<int>(p.z));
    RaycastHit hit;
    ASSERT_TRUE(scene.Raycast(scene.mainCamera()->ScreenPointToRay(screen, scene.screenSize()),
                              100.0f, hit));
    // The coin floats one unit above the cell and lies in the ray's way. If it could be hit, the
    // ray would return the coin and drawing over that cell would fail.
    EXPECT_EQ(hit.object, cell);
    ++checked;
  }
  // Ties the two counts together: no coin exists apart from those found as children of ground
  // cells.
  EXPECT_EQ(scene.CountWithTag("Bonus"), carriers);
  // Hidden coins skip the ray test, so this makes sure that at least one shown coin went through
  // it.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace rf::testing
