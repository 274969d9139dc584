// Billboards, random turns, wall obstacles, the following camera and the link button.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/scene_templates.h"
#include "content/scenery_objects.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "scenery/camera_facing.h"
#include "scenery/rotation.h"
#include "scenery/train_camera.h"
#include "scenery/url_button.h"
#include "scenery/wall_controller.h"
#include "session/autoplayer.h"
#include "support/scenario.h"
#include "water/car_controller.h"

namespace rf::testing {
namespace {

// The tests put small behaviours into bare scenes, let a step run them and compare transforms,
// children or opened addresses with values worked out beforehand. The random turns and the wall
// obstacles draw from the scene's random source, which a fixed seed makes repeatable. Order counts
// in the setup: the main camera comes before the billboard, a wall gets its list before the step,
// and the services are filled in before the scene takes them. The last test adds the scenery to a
// whole game and lets an Autoplayer win two levels beside it.
constexpr float kStep = 1.0f / 60.0f;

// Call this before adding a CameraFacing: that behaviour takes the scene's main camera when it is
// created, not at its first step. The returned camera belongs to the scene.
Camera& AddMainCamera(Scene& scene, Vec3 at) {
  ObjectRef object = scene.CreateObject("camera");
  object->transform().SetPosition(at);
  Camera& camera = object->AddBehaviour<Camera>();
  scene.SetMainCamera(&camera);
  return camera;
}

TEST(CameraFacing, TurnsAboutTheVerticalTowardTheCameraAndStaysUpright) {
  struct Case {
    Vec3 camera;
    Vec3 billboard;
    Vec3 forward;
  };
  // Only the horizontal direction counts. For the camera at (-4, -2, 4) the height is dropped and
  // (-4, 0, 4) is divided by its length of about 5.657, giving -0.7071 and 0.7071. Straight
  // overhead nothing is left to turn toward.
  const Case cases[] = {
      {{0, 10, -10}, {0, 0, 0}, {0, 0, -1}},
      {{5, 3, 0}, {0, 1, 0}, {1, 0, 0}},
      {{-4, -2, 4}, {0, 0, 0}, {-0.70710678f, 0, 0.70710678f}},
      {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}},  // straight overhead: keeps its heading
  };
  for (const Case& c : cases) {
    Scene scene;
    AddMainCamera(scene, c.camera);
    ObjectRef sign = scene.CreateObject("sign");
    sign->transform().SetPosition(c.billboard);
    sign->AddBehaviour<CameraFacing>();
    scene.Step(kStep);
    EXPECT_LT(Distance(sign->transform().forward(), c.forward), 1e-5f) << ToString(c.camera);
    EXPECT_LT(Distance(sign->transform().up(), Vec3::Up()), 1e-5f) << ToString(c.camera);
  }
}

TEST(CameraFacing, FacesTheMainCameraWhateverTheSceneSetAndFollowsItAsItMoves) {
  Scene scene;
  Camera& main = AddMainCamera(scene, {0, 5, 10});
  ObjectRef other = scene.CreateObject("other");
  // Placed on +x so that the two cameras can't be confused: facing this one would give a forward
  // of (1, 0, 0), which neither check below accepts.
  other->transform().SetPosition({10, 0, 0});
  Camera& second = other->AddBehaviour<Camera>();
  ObjectRef sign;
  CameraFacing* facing = nullptr;
  scene.Load([&](Scene& s) {
    sign = s.CreateObject("sign");
    facing = &sign->AddBehaviour<CameraFacing>();
    facing->cameraToLookAt = &second;  // a scene value, overwritten at creation
  });
  EXPECT_EQ(facing->cameraToLookAt.Get(), &main);
  scene.Step(kStep);
  EXPECT_LT(Distance(sign->transform().forward(), {0, 0, 1}), 1e-5f);
  main.transform().SetPosition({-3, 5, 0});  // it keeps facing the camera as it moves
  scene.Step(kStep);
  EXPECT_LT(Distance(sign->transform().forward(), {-1, 0, 0}), 1e-5f);
}

TEST(Rotation, WholeDegreesFromZeroTo359AboutTheVerticalOnly) {
  // The second argument seeds the scene's random source, so the same 3000 turns are drawn on every
  // run. That is about 8 for each of the 360 headings, and the check that all of them turn up
  // gives the same answer each time.
  Scene scene({}, 12);
  std::set<int> seen;
  for (int i = 0; i < 3000; ++i) {
    ObjectRef object = scene.CreateObject("decoration");
    object->transform().SetRotation(Euler(30, 40, 50));  // replaced, not added to
    object->AddBehaviour<Rotation>();
    scene.Step(kStep);
    const Quat q = object->transform().rotation();
    EXPECT_LT(Distance(q * Vec3::Up(), Vec3::Up()), 1e-5f);
    const float yaw = YawDegrees(q);
    const int whole = static_cast<int>(std::lround(yaw)) % 360;
    // A heading of 0 may come back as 359.9999. It rounds to 360, which the remainder makes 0, so
    // the yaw is brought down by 360 as well and -0.0001 is compared with 0. A true 359 lies below
    // 359.5 and is compared as it is.
    EXPECT_NEAR(yaw < 359.5f ? yaw : yaw - 360.0f, static_cast<float>(whole), 1e-3f);
    seen.insert(whole);
    scene.Remove(object);
  }
  EXPECT_TRUE(seen.count(0));
  EXPECT_TRUE(seen.count(359));
  EXPECT_FALSE(seen.count(360));
  EXPECT_EQ(seen.size(), 360u);
}

TEST(Rotation, DrawsTheSharedSourceOnce) {
  Scene scene({}, 4);
  Random replay(4);
  ObjectRef object = scene.CreateObject("decoration");
  object->AddBehaviour<Rotation>();
  scene.Step(kStep);
  const int expected = replay.Range(0, 360);
  EXPECT_LT(Distance(object->transform().forward(),
                     AngleAxis(static_cast<float>(expected), Vec3::Up()) * Vec3::Forward()),
            1e-5f);
  // The replay has made exactly one draw by now. If the behaviour had drawn twice, or from another
  // source, the two streams would be out of step here.
  EXPECT_EQ(scene.random().NextBits(), replay.NextBits());
}

class Walls : public ::testing::Test {
 protected:
  TemplateRef Named(const char* name) {
    return scene.AddTemplate(name, [](GameObject&) {});
  }
  ObjectRef Wall(std::vector<TemplateRef> obstacles, Vec3 at) {
    ObjectRef wall = scene.CreateObject("wall");
    wall->transform().SetPosition(at);
    // The list may be filled in after the behaviour is added because the obstacle is chosen during
    // the next step. A test must therefore step before it looks at the children.
    wall->AddBehaviour<WallController>().obstacles = std::move(obstacles);
    return wall;
  }
  Scene scene{{}, 21};
};

TEST_F(Walls, PlacesOneOfAllButTheLastOneUnitAboveAsAChild) {
  const TemplateRef a = Named("A"), b = Named("B"), c = Named("C");
  std::set<std::string> placed;
  for (int i = 0; i < 200; ++i) {
    const Vec3 at{static_cast<float>(i), 0.0f, 2.0f};
    ObjectRef wall = Wall({a, b, c}, at);
    scene.Step(kStep);
    ASSERT_EQ(wall->children().size(), 1u);
    ObjectRef obstacle = wall->children().front();
    EXPECT_EQ(obstacle, wall->GetBehaviour<WallController>()->placed());
    EXPECT_EQ(obstacle->transform().position(), (at + Vec3{0, 1, 0}));
    EXPECT_EQ(obstacle->transform().rotation(), Quat::Identity());
    placed.insert(obstacle->name());
  }
  // C is in the list as its last entry and is never picked, while 200 walls are plenty for both A
  // and B to turn up.
  EXPECT_EQ(placed, (std::set<std::string>{"A", "B"}));
}

TEST_F(Walls, OneTemplateIsAlwaysChosenAndNoneDoesNothing) {
  const TemplateRef a = Named("A");
  // Leaving out the last entry would leave nothing to choose from here, so a list of one is a case
  // of its own.
  ObjectRef single = Wall({a}, {0, 0, 0});
  ObjectRef empty = Wall({}, {1, 0, 0});
  scene.Step(kStep);
  ASSERT_EQ(single->children().size(), 1u);
  EXPECT_EQ(single->children().front()->name(), "A");
  EXPECT_TRUE(empty->children().empty());
}

TEST_F(Walls, AnObstacleKeepsItsWorldPlaceUnderARotatedWallAndGoesWithIt) {
  const TemplateRef a = Named("A");
  // Two equal entries take the ordinary path of leaving out the last, and the obstacle's name is
  // still known in advance.
  ObjectRef wall = Wall({a, a}, {3, 0, 4});
  wall->transform().SetRotation(AngleAxis(90, Vec3::Up()));
  scene.Step(kStep);
  ObjectRef obstacle = wall->children().front();
  EXPECT_LT(Distance(obstacle->transform().position(), {3, 1, 4}), 1e-5f);
  EXPECT_LT(Angle(obstacle->transform().rotation(), Quat::Identity()), 1e-3f);
  scene.Remove(wall);
  EXPECT_FALSE(obstacle.IsLive());
}

TEST(GameWalls, EveryBorderWallOfTheGameCarriesARockOrAShrub) {
  Scenario s(9);
  s.Step(2);
  const auto walls = s.scene().FindAllWithTag("Wall Block");
  ASSERT_EQ(walls.size(), 22u);
  for (ObjectRef wall : walls) {
    ASSERT_EQ(wall->children().size(), 1u);
    const std::string& name = wall->children().front()->name();
    EXPECT_TRUE(name == "Rock" || name == "Shrub") << name;
  }
}

class FollowCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    target = scene.CreateObject("target");
    target->transform().SetPosition({0, 0, 10});
    ObjectRef object = scene.CreateObject("camera");
    camera = &object->AddBehaviour<TrainCamera>();
  }
  float AngleToPoint(Vec3 point) const {
    return Angle(camera->transform().rotation(),
                 LookRotation(point - camera->transform().position()));
  }
  Scene scene;
  ObjectRef target;
  TrainCamera* camera = nullptr;
};

TEST_F(FollowCamera, EasesTowardTheWatchedPointBySpeedTimesTheFrame) {
  camera->target = target;
  camera->offset = {10, 0, 0};  // 10 to the target's right: the point (10, 0, 10), 45 degrees off
  EXPECT_EQ(camera->trs, camera->objectRef());
  const Vec3 watched{10, 0, 10};
  float before = AngleToPoint(watched);
  ASSERT_NEAR(before, 45.0f, 1e-3f);
  // Each frame closes 1/60 of the angle that is left, so the camera slows down as it nears the
  // point: 45 degrees become 44.25 after one frame and about 27.2 after thirty. Comparing with the
  // previous frame keeps small errors from adding up.
  for (int frame = 0; frame < 30; ++frame) {
    scene.Step(kStep);
    const float now = AngleToPoint(watched);
    EXPECT_NEAR(now, before * (1.0f - kStep), 2e-3f) << frame;
    before = now;
  }
  EXPECT_EQ(camera->transform().position(), Vec3{});
}

TEST_F(FollowCamera, ASpeedOfSixtyOrMoreSnapsOntoTheTargetEachFrame) {
  for (float speed : {60.0f, 500.0f}) {
    camera->transform().SetRotation(Quat::Identity());
    camera->target = target;
    // Speed times the frame is the share of the angle closed: 60 / 60 is all of it, and 500 / 60,
    // about 8.3, has to be held to 1 or the camera would swing past the point.
    camera->speed = speed;
    camera->offset = {0, 2, 0};
    target->transform().SetRotation(AngleAxis(90, Vec3::Right()));  // its up is the world's +z
    // The offset turns with the target, so (0, 2, 0) becomes (0, 0, 2) and the watched point is
    // (0, 0, 12). An unturned offset would aim at (0, 2, 10), about 11.3 degrees off. The move
    // below then asks for about 22.6 degrees in one frame.
    scene.Step(kStep);
    EXPECT_LT(AngleToPoint({0, 0, 12}), 1e-2f) << speed;
    target->transform().SetPosition({5, 0, 10});
    scene.Step(kStep);
    EXPECT_LT(AngleToPoint({5, 0, 12}), 1e-2f) << speed;
    target->transform().SetPosition({0, 0, 10});
  }
}

TEST_F(FollowCamera, NoTargetOrARemovedOneLeavesTheCameraAlone) {
  const Quat start = AngleAxis(30, Vec3::Up());
  camera->transform().SetRotation(start);
  scene.Step(kStep);
  EXPECT_EQ(camera->transform().rotation(), start);
  camera->target = target;
  // The camera still holds its reference to the target, which is now no longer live; that has to
  // count the same as having no target.
  scene.Remove(target);
  scene.Step(kStep);
  EXPECT_EQ(camera->transform().rotation(), start);
}

TEST(WebAddresses, OnlyHttpAndHttpsAddressesWithAHostAreOpenable) {
  struct Case {
    std::string url;
    bool openable;
  };
  // The address with a zero byte is given its length of 22, 20 characters plus the byte and the x,
  // because a plain literal would end at the byte and leave an openable address. The last one is
  // 2120 characters long and is refused for its length.
  const Case cases[] = {
      {"https://example.com", true},
      {"http://example.com/path?q=1#top", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://example.com:8080/a_b-c~d", true},
      {"https://xn--bcher-kva.example/", true},
      {"", false},
      {"example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"-https://example.com", false},
      {"--help", false},
      {"https://", false},
      {"http://", false},
      {"https:///etc/passwd", false},
      {"https:example.com", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n", false},
      {"https://example.com/\t", false},
      {"https://example.com/;$(reboot)\x7f", false},
      {std::string("https://example.com/\0x", 22), false},
      {"https://example.com/" + std::string(2100, 'a'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenableWebAddress(c.url), c.openable) << c.url;
    RecordingUrlOpener opener;
    EXPECT_EQ(opener.Open(c.url), c.openable) << c.url;
    EXPECT_EQ(opener.opened.size(), c.openable ? 1u : 0u) << c.url;
  }
}

TEST(UrlButton, ClickOpensItsAddressAndARefusedOneIsLogged) {
  struct Case {
    std::string url;
    std::vector<std::string> opened;
    bool refusalLogged;
  };
  const Case cases[] = {
      {"https://example.com/railflow", {"https://example.com/railflow"}, false},
      {"", {}, true},
      {"file:///home", {}, true},
  };
  for (const Case& c : cases) {
    // Declared before the opener, which keeps a callback that writes into it, so it outlives that
    // callback.
    std::vector<std::string> log;
    auto opener =
        std::make_shared<RecordingUrlOpener>([&](const std::string& l) { log.push_back(l); });
    Services services;
    services.urlOpener = opener;
    Scene scene(services);
    ObjectRef object = scene.CreateObject("link");
    Button& button = object->AddBehaviour<Button>();
    URLButton& action = object->AddBehaviour<URLButton>();
    action.url = c.url;
    BindUrlButton(button, action);
    EXPECT_TRUE(opener->opened.empty()) << "nothing opens before a click";
    button.Click();
    EXPECT_EQ(opener->opened, c.opened) << c.url;
    EXPECT_EQ(!log.empty(), c.refusalLogged) << c.url;
  }
}

TEST(UrlButton, APressAfterTheActionIsGoneDoesNothing) {
  auto opener = std::make_shared<RecordingUrlOpener>();
  Services services;
  services.urlOpener = opener;
  Scene scene(services);
  // The button sits on an object of its own, so removing the link takes away the action and leaves
  // a button that can still be pressed.
  ObjectRef screen = scene.CreateObject("screen");
  Button& button = screen->AddBehaviour<Button>();
  ObjectRef link = scene.CreateObject("link");
  URLButton& action = link->AddBehaviour<URLButton>();
  action.url = "https://example.com";
  BindUrlButton(button, action);
  scene.Remove(link);
  scene.Step(kStep);  // the action's memory is released
  button.Click();
  EXPECT_TRUE(opener->opened.empty());
}

TEST(SceneryObjects, TheDefaultSceneryHasCarsOnALoopAFollowCameraAndALinkButton) {
  auto opener = std::make_shared<RecordingUrlOpener>();
  Services services;
  services.urlOpener = opener;
  Scene scene(services);
  SceneTemplates templates;
  scene.Load([&](Scene& s) {
    // Has to come first: it fills in the templates that the next call reads.
    AddSceneryTemplates(s, templates);
    AddSceneryObjects(s, templates, 7, 7);
  });
  std::vector<Button*> buttons = scene.FindBehaviours<Button>();
  ASSERT_EQ(buttons.size(), 1u);
  buttons.front()->Click();
  EXPECT_EQ(opener->opened, std::vector<std::string>{kLinkButtonUrl});
  std::vector<TrainCamera*> followers = scene.FindBehaviours<TrainCamera>();
  ASSERT_EQ(followers.size(), 1u);
  EXPECT_TRUE(followers.front()->target.IsLive());
  EXPECT_EQ(scene.mainCamera(), nullptr) << "the follow camera is not the main one";
  EXPECT_GE(scene.FindBehaviours<Rotation>().size(), 3u);
  EXPECT_EQ(scene.FindBehaviours<CameraFacing>().size(), 1u);
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

TEST(SceneryObjects, TheCarsDriveWhileTheGameIsPlayedAndTheSceneryNeverGetsInTheWay) {
  Scenario s(4);
  const size_t carsBefore = s.scene().FindBehaviours<CarController>().size();
  s.scene().Load([](Scene& scene) { AddSceneryObjects(scene, SceneTemplates{}, 7, 7); });
  std::vector<CarController*> cars = s.scene().FindBehaviours<CarController>();
  ASSERT_EQ(cars.size(), carsBefore + 2);
  // Leaves just the two cars added above. This relies on FindBehaviours listing the older cars
  // first.
  cars.erase(cars.begin(), cars.begin() + static_cast<long>(carsBefore));
  const Vec3 start = cars[0]->transform().position();
  Autoplayer player(AutoplayMode::Shortest);
  // The cap of 3600 frames ends a game that never gets to two wins, and the check after the loop
  // then fails.
  for (int frame = 0; frame < 60 * 60 && s.game().levelsWon < 2; ++frame) {
    s.touches().BeginFrame();
    player.BeforeFrame(s.scene(), s.touches());
    s.scene().Step(kFrame);
  }
  EXPECT_EQ(s.game().levelsWon, 2);
  EXPECT_EQ(s.game().levelsLost, 0);
  EXPECT_GT(Distance(cars[0]->transform().position(), start), 1.0f);
  EXPECT_EQ(cars[0]->transform().position().y, start.y);
}

}  // namespace
}  // namespace rf::testing
