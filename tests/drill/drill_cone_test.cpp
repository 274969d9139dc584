// The spinning cone.
#include <gtest/gtest.h>

#include "drill/drill_cone_controller.h"

namespace rf {
namespace {

// Two rotations agree when they carry the forward and the up axis to the same directions.
void ExpectSameRotation(Quat actual, Quat expected) {
  for (const Vec3 axis : {Vec3::Forward(), Vec3::Up()}) {
    const Vec3 a = actual * axis;
    const Vec3 e = expected * axis;
    EXPECT_NEAR(a.x, e.x, 1e-4f);
    EXPECT_NEAR(a.y, e.y, 1e-4f);
    EXPECT_NEAR(a.z, e.z, 1e-4f);
  }
}

struct ConeScene {
  Scene scene;
  DrillConeController* cone = nullptr;
  GameObject* companion = nullptr;
  Quat start = AngleAxis(90.0f, Vec3::Up()) * AngleAxis(30.0f, Vec3::Forward());

  explicit ConeScene(bool check, bool companionShown = false) {
    scene.Load([&](Scene& s) {
      companion = s.CreateObject("companion").Get();
      companion->SetActive(companionShown);
      GameObject& object = *s.CreateObject("cone").Get();
      object.transform().SetRotation(start);
      cone = &object.AddBehaviour<DrillConeController>();
      cone->temp = companion->ref();
      cone->check = check;
    });
  }
  Quat rotation() const { return cone->transform().rotation(); }
  // The start rotation turned about its own x axis.
  Quat TurnedBy(float degrees) const { return start * AngleAxis(degrees, Vec3::Right()); }
};

TEST(ConeSpin, StaysStillAndLeavesItsCompanionAloneWhileOff) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    ConeScene c(false, shown);
    for (int i = 0; i < 30; ++i)
      c.scene.Step(1.0f / 60.0f);
    EXPECT_EQ(c.rotation(), c.start);
    EXPECT_EQ(c.companion->activeSelf(), shown);
  }
}

TEST(ConeSpin, TurnsTwentyDegreesASecondBackwardAboutItsOwnXAtAnyFrameRate) {
  for (const int fps : {30, 60, 144}) {
    SCOPED_TRACE(fps);
    ConeScene c(true);
    for (int i = 0; i < fps; ++i)
      c.scene.Step(1.0f / static_cast<float>(fps));
    ExpectSameRotation(c.rotation(), c.TurnedBy(-20.0f));
    EXPECT_TRUE(c.companion->activeSelf());
  }
}

TEST(ConeSpin, SwitchedOnByAnotherBehaviourSpinsFromTheNextTick) {
  ConeScene c(false);
  c.scene.Step(1.0f / 60.0f);
  EXPECT_FALSE(c.companion->activeSelf());
  c.cone->check = true;
  c.scene.Step(1.0f / 60.0f);
  EXPECT_TRUE(c.companion->activeSelf());
  ExpectSameRotation(c.rotation(), c.TurnedBy(-20.0f / 60.0f));
  // Hiding the companion does not stick while the cone spins: it is shown again every tick.
  c.companion->SetActive(false);
  c.scene.Step(1.0f / 60.0f);
  EXPECT_TRUE(c.companion->activeSelf());
}

}  // namespace
}  // namespace rf
