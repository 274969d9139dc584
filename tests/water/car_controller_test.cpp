// The waypoint car: distance per physics step, arrivals, the loop, and steering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "water/car_controller.h"

namespace rf {
namespace {

// Checks the waypoint car in a bare scene holding only waypoints and cars. Each test places
// waypoints, gives them to a car in driving order, and then steps the scene, mostly one physics
// step at a time. What the car did is read back from its position, its rotation and `currentNode`,
// the index of the waypoint it is driving to. Tests that leave `Speed` alone rely on its default
// of 0.01 units per physics step.
class Car : public ::testing::Test {
 protected:
  ObjectRef Node(Vec3 at) {
    ObjectRef node = scene.CreateObject("waypoint");
    node->transform().SetPosition(at);
    return node;
  }
  CarController& AddCar(Vec3 at, std::vector<ObjectRef> nodes) {
    ObjectRef object = scene.CreateObject("car");
    object->transform().SetPosition(at);
    CarController& car = object->AddBehaviour<CarController>();
    car.nodes = std::move(nodes);
    return car;
  }
  // Runs exactly one physics step per call.
  void Tick() { scene.Step(scene.time().fixedDeltaTime); }
  Scene scene;
};

TEST_F(Car, MovesSpeedPerPhysicsStepWhateverTheFrameRate) {
  for (float frame : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f}) {
    CarController& car = AddCar({0, 0, 0}, {Node({100, 0, 0})});
    // Physics steps are counted from the scene, not worked out from the frame time: 150 steps must
    // give x = 1.5 at any frame rate. The waypoint at 100 is too far to be reached and cut the
    // distance short.
    const int64_t before = scene.time().fixedStepCount;
    for (int i = 0; i < 100; ++i)
      scene.Step(frame);
    const int64_t steps = scene.time().fixedStepCount - before;
    EXPECT_NEAR(car.transform().position().x, 0.01f * static_cast<float>(steps), 1e-3f) << frame;
    // Each round removes its car, so the next one runs with a single car again.
    scene.Remove(car.objectRef());
  }
}

TEST_F(Car, StopsExactlyOnTheWaypointWithoutOvershooting) {
  CarController& car = AddCar({0, 0, 0}, {Node({0.035f, 0, 0})});
  // Three full steps reach 0.03, the fourth covers only the 0.005 left, and the fifth must not
  // move.
  const float expected[] = {0.01f, 0.02f, 0.03f, 0.035f, 0.035f};
  for (float x : expected) {
    Tick();
    EXPECT_NEAR(car.transform().position().x, x, 1e-6f);
  }
  // Compared exactly, unlike the steps above: the car has to land on the waypoint itself, not just
  // near it.
  EXPECT_EQ(car.transform().position(), (Vec3{0.035f, 0, 0}));
  EXPECT_EQ(car.currentNode, 0) << "one waypoint: it stays there";
}

TEST_F(Car, AdvancesOnlyWhenCloserThanAThousandth) {
  struct Case {
    float gap;  // the distance left after the step
    int node;
  };
  // The gaps lie on both sides of 0.001: 0.0009 counts as arrived, 0.0011 does not.
  const Case cases[] = {{0.0f, 1}, {0.0009f, 1}, {0.0011f, 0}, {0.5f, 0}};
  for (const Case& c : cases) {
    // The second waypoint makes an arrival visible, as the index goes to 1; with one waypoint it
    // would wrap back to 0.
    const ObjectRef a = Node({1, 0, 0}), b = Node({1, 0, 5});
    CarController& car = AddCar({0, 0, 0}, {a, b});
    // The waypoint is 1 away, so a single step of this length leaves just `gap`.
    car.Speed = 1.0f - c.gap;
    Tick();
    EXPECT_EQ(car.currentNode, c.node) << c.gap;
    scene.Remove(car.objectRef());
  }
}

TEST_F(Car, FacesTheWaypointAfterTheOneItDrivesToAndTheLastWhileDrivingToIt) {
  const Vec3 A{0, 0, 0}, B{10, 0, 0}, C{10, 0, 10};
  CarController& car = AddCar({-10, 0, 0}, {Node(A), Node(B), Node(C)});
  car.Speed = 0.1f;
  // (node driven to, direction finally faced)
  struct Leg {
    int node;
    Vec3 facing;
  };
  const Leg legs[] = {
      {0, Normalized(B - A)},  // to A, facing B (seen from near A, B lies along +x)
      {1, Normalized(C - B)},  // to B, facing C
      {2, Normalized(C - B)},  // to C, facing C itself
      {0, Normalized(B - A)},  // round again: to A facing B
  };
  for (const Leg& leg : legs) {
    ASSERT_EQ(car.currentNode, leg.node);
    // Drive most of the leg, then check where the car points.
    const Vec3 target = car.nodes[static_cast<size_t>(leg.node)]->transform().position();
    // At 0.1 per step, a 10-unit leg gives about 90 steps before this check, while a 90 degree
    // turn needs 15, so the steering has settled by then.
    while (Distance(car.transform().position(), target) > 1.0f)
      Tick();
    // The last waypoint has none after it, so on that leg the car faces index 2 itself, not index
    // 0.
    const Vec3 k =
        car.nodes[static_cast<size_t>(leg.node == 2 ? 2 : leg.node + 1)]->transform().position();
    const Vec3 wanted = Normalized(k - car.transform().position());
    EXPECT_LT(Distance(car.transform().forward(), wanted), 1e-3f) << "leg to " << leg.node;
    while (car.currentNode == leg.node)
      Tick();
  }
}

TEST_F(Car, TurnsAtMostSixDegreesPerStep) {
  // The car drives to the first waypoint but faces the second, which lies along +x.
  CarController& car = AddCar({0, 0, 0}, {Node({0, 0, 50}), Node({50, 0, 0})});
  car.Speed = 0.0f;  // stands still: only the steering acts, toward +x, 90 degrees away
  int ticks = 0;
  Quat before = car.transform().rotation();
  // The limit of 100 ends the loop if the car never comes round.
  while (Angle(car.transform().rotation(), LookRotation({1, 0, 0})) > 1e-3f && ticks < 100) {
    Tick();
    ++ticks;
    const Quat now = car.transform().rotation();
    EXPECT_LE(Angle(before, now), 6.0f + 1e-3f) << ticks;
    before = now;
  }
  // 90 degrees at 6 per step takes exactly 15 steps, so the car must also turn at the full rate,
  // not merely stay under it.
  EXPECT_EQ(ticks, 15);
}

TEST_F(Car, NothingToDriveToLeavesItStillAndQuiet) {
  CarController& empty = AddCar({1, 2, 3}, {});
  // A heading other than the default would reveal a car that resets its rotation when it has no
  // waypoint.
  const Quat turned = AngleAxis(40, Vec3::Up());
  empty.transform().SetRotation(turned);
  ObjectRef gone = Node({9, 0, 0});
  CarController& orphan = AddCar({4, 0, 0}, {gone});
  // The car's list still holds this waypoint after it has left the scene, so the list is not empty
  // but leads nowhere.
  scene.Remove(gone);
  // Counted after the setup, so only lines logged during the 50 steps can make a difference.
  const size_t lines = scene.log().lineCount();
  for (int i = 0; i < 50; ++i)
    Tick();
  EXPECT_EQ(empty.transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(empty.transform().rotation(), turned);
  EXPECT_EQ(orphan.transform().position(), (Vec3{4, 0, 0}));
  EXPECT_EQ(scene.log().lineCount(), lines);
}

TEST_F(Car, StandingOnTheOnlyWaypointKeepsItsHeading) {
  // Car and waypoint share one position, so the direction between them has zero length and gives
  // no heading to turn to; the 70 degrees must stay exactly.
  CarController& car = AddCar({0, 0, 0}, {Node({0, 0, 0})});
  const Quat turned = AngleAxis(70, Vec3::Up());
  car.transform().SetRotation(turned);
  for (int i = 0; i < 5; ++i)
    Tick();
  EXPECT_EQ(car.transform().rotation(), turned);
  EXPECT_EQ(car.currentNode, 0);
}

}  // namespace
}  // namespace rf
