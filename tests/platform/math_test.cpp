// Vectors and rotations: handedness, look rotations, stepping toward a target, rounding.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math.h"

namespace rf {
namespace {

// The tolerance is absolute and applies to each component. The message prints two decimals, so
// vectors that differ by less can look the same in it.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.y, expected.y, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.z, expected.z, tolerance) << ToString(actual) << " vs " << ToString(expected);
}

// Two quaternions are the same rotation when they map every axis alike.
void ExpectSameRotation(Quat actual, Quat expected, float tolerance = 1e-5f) {
  // Comparing components would fail for q and -q, which are the same rotation. A rotation is
  // linear, so agreeing on three independent axes means agreeing on every vector.
  for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()}) {
    ExpectNear(actual * axis, expected * axis, tolerance);
  }
}

// Radians per degree, for std::cos and std::sin: 90 degrees becomes about 1.5708.
constexpr float kDeg = 3.14159265358979f / 180.0f;

TEST(MathRotation, AngleAxisTurnsInTheLeftHandedSense) {
  struct Case {
    float degrees;
    Vec3 axis;
    Vec3 input;
    Vec3 expected;
  };
  // Quarter turns make a wrong sign obvious: a turn the other way lands on the opposite axis, not
  // on a nearby value.
  const Case cases[] = {
      {90, Vec3::Up(), Vec3::Forward(), Vec3::Right()},  // +z toward +x
      {-90, Vec3::Up(), Vec3::Forward(), -Vec3::Right()},
      {90, Vec3::Up(), Vec3::Right(), -Vec3::Forward()},
      {90, Vec3::Right(), Vec3::Forward(), -Vec3::Up()},  // pitching forward looks down
      {90, Vec3::Right(), Vec3::Up(), Vec3::Forward()},
      {90, Vec3::Forward(), Vec3::Up(), -Vec3::Right()},  // rolling left
      {180, Vec3::Up(), Vec3::Forward(), -Vec3::Forward()},
      {90, {0, 5, 0}, Vec3::Forward(), Vec3::Right()},  // the axis need not be unit length
      {0, Vec3::Up(), {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " about " << ToString(c.axis));
    ExpectNear(AngleAxis(c.degrees, c.axis) * c.input, c.expected);
  }
}

TEST(MathRotation, YawMatchesTheWrittenFormula) {
  // (x, z) -> (x cos t + z sin t, -x sin t + z cos t), y unchanged.
  const Vec3 v{2.0f, 5.0f, -1.0f};
  // For 30 degrees, x is 2 * 0.866 - 1 * 0.5 = 1.232 and z is -2 * 0.5 - 1 * 0.866 = -1.866, while
  // y stays 5. Angles that are not quarter turns use both the sine and the cosine terms at once.
  for (float degrees : {30.0f, 135.0f, -60.0f, 250.0f}) {
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    SCOPED_TRACE(degrees);
    ExpectNear(AngleAxis(degrees, Vec3::Up()) * v, {v.x * c + v.z * s, v.y, -v.x * s + v.z * c},
               1e-5f);
  }
}

TEST(MathRotation, AngleAxisWithZeroAxisIsIdentity) {
  // A zero axis has no direction, and scaling it to unit length would divide by zero. The result
  // must be exactly the identity.
  EXPECT_EQ(AngleAxis(45.0f, Vec3::Zero()), Quat::Identity());
}

TEST(MathRotation, CompositionAppliesTheRightFactorFirst) {
  const Quat yaw = AngleAxis(90, Vec3::Up());
  const Quat pitch = AngleAxis(90, Vec3::Right());
  // Pitch first: forward goes down, and yawing leaves down alone.
  ExpectNear((yaw * pitch) * Vec3::Forward(), -Vec3::Up());
  // Yaw first: forward goes right, and pitching about x leaves right alone.
  ExpectNear((pitch * yaw) * Vec3::Forward(), Vec3::Right());
  // The inverse undoes the rotation it is multiplied with. The comparison is by effect because
  // rounding may leave the product a little off the exact identity.
  ExpectSameRotation(Inverse(yaw) * yaw, Quat::Identity());
}

TEST(MathRotation, EulerAppliesZThenXThenY) {
  struct Case {
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
  };
  // Each case tells one order from the others.
  const Case cases[] = {
      {{0, 90, 0}, Vec3::Forward(), Vec3::Right()},
      {{90, 0, 0}, Vec3::Forward(), -Vec3::Up()},
      {{0, 0, 90}, Vec3::Up(), -Vec3::Right()},
      {{90, 90, 0}, Vec3::Up(), Vec3::Right()},    // x before y
      {{0, 90, 90}, Vec3::Up(), Vec3::Forward()},  // z before y
      {{90, 0, 90}, Vec3::Up(), -Vec3::Right()},   // z before x
      {{90, 90, 0}, Vec3::Forward(), -Vec3::Up()},
  };
  // Take {90, 90, 0} on up: the pitch about x carries up to +z, then the yaw carries +z to +x. In
  // the other order the yaw would leave up alone and the pitch would end at +z, so the expected +x
  // settles the order.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.euler));
    ExpectNear(Euler(c.euler.x, c.euler.y, c.euler.z) * c.input, c.expected);
  }
  ExpectSameRotation(Euler(0, 37, 0), AngleAxis(37, Vec3::Up()));
}

TEST(MathRotation, LookRotationPointsForwardAndKeepsUpClose) {
  struct Case {
    Vec3 forward;
    Vec3 up;
    Vec3 expectedRight;
    Vec3 expectedUp;
  };
  // The up vector is a hint, not a promise. For forward {1, 1, 0} and up +y the two are not
  // perpendicular, so forward is kept and up leans back to {-0.707, 0.707, 0}.
  const Case cases[] = {
      {{0, 0, 1}, Vec3::Up(), {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, Vec3::Up(), {0, 0, -1}, {0, 1, 0}},
      {{0, 0, -1}, Vec3::Up(), {-1, 0, 0}, {0, 1, 0}},      // a turn, not a roll
      {{0, 0, 5}, Vec3::Up(), {1, 0, 0}, {0, 1, 0}},        // forward need not be unit length
      {{0, -1, 0}, Vec3::Forward(), {1, 0, 0}, {0, 0, 1}},  // a board camera looking down
      {{0, 0, 1}, {1, 1, 0}, {0.70710678f, -0.70710678f, 0}, {0.70710678f, 0.70710678f, 0}},
      {{1, 1, 0}, Vec3::Up(), {0, 0, -1}, {-0.70710678f, 0.70710678f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.forward) + " up " + ToString(c.up));
    const Quat q = LookRotation(c.forward, c.up);
    // Forward is compared after normalizing, since some cases pass a longer vector. Checking right
    // and up as well pins the roll, which forward alone leaves open.
    ExpectNear(q * Vec3::Forward(), Normalized(c.forward));
    ExpectNear(q * Vec3::Right(), c.expectedRight);
    ExpectNear(q * Vec3::Up(), c.expectedUp);
  }
  // With the up argument left out, looking along +x is the same as a plain 90 degree yaw.
  ExpectSameRotation(LookRotation({1, 0, 0}), AngleAxis(90, Vec3::Up()));
}

TEST(MathRotation, LookRotationOfZeroForwardIsIdentity) {
  EXPECT_EQ(LookRotation(Vec3::Zero()), Quat::Identity());
  // A forward this short counts as zero too, so rounding noise does not turn into a direction.
  EXPECT_EQ(LookRotation({1e-7f, 0, 0}), Quat::Identity());
}

TEST(MathRotation, LookRotationAlongUpStillLooksForward) {
  for (Vec3 forward : {Vec3::Up(), -Vec3::Up()}) {
    SCOPED_TRACE(ToString(forward));
    // Forward and up lie on one line, so their cross product is zero and gives no right axis. The
    // test asks for the right forward and a finite unit quaternion, and leaves the roll about
    // forward open.
    const Quat q = LookRotation(forward, Vec3::Up());
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
    ExpectNear(q * Vec3::Forward(), forward);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  }
}

TEST(MathRotation, AngleIgnoresTheQuaternionSign) {
  const Quat q = AngleAxis(90, Vec3::Up());
  EXPECT_NEAR(Angle(Quat::Identity(), q), 90.0f, 1e-3f);
  // Negating all four components gives the same rotation, so the angle must stay 90. Without care
  // for the sign it would come out as 270.
  EXPECT_NEAR(Angle(Quat::Identity(), {-q.x, -q.y, -q.z, -q.w}), 90.0f, 1e-3f);
  EXPECT_NEAR(Angle(Quat::Identity(), AngleAxis(270, Vec3::Up())), 90.0f, 1e-3f);
  // Exactly zero is asked for. The dot product of a float quaternion with itself can round to
  // either side of 1, where a bare acos would give a small residue or a NaN.
  EXPECT_EQ(Angle(q, q), 0.0f);
}

TEST(MathRotation, YawDegreesIsInZeroTo360) {
  const std::pair<float, float> cases[] = {{0, 0}, {90, 90}, {-90, 270}, {180, 180}, {450, 90}};
  for (auto [degrees, yaw] : cases) {
    SCOPED_TRACE(degrees);
    // -90 comes back as 270 and 450 as 90. The check is not circular: an answer of just under 360
    // for a yaw of 0 would fail.
    EXPECT_NEAR(YawDegrees(AngleAxis(degrees, Vec3::Up())), yaw, 1e-3f);
  }
  // Pitch alone has no yaw.
  EXPECT_NEAR(YawDegrees(AngleAxis(30, Vec3::Right())), 0.0f, 1e-3f);
}

TEST(MathInterpolation, SlerpClampsTAndTakesTheShortPath) {
  const Quat a = Quat::Identity();
  const Quat b = AngleAxis(90, Vec3::Up());
  // Outside 0 to 1, t gives the nearer end: -1 gives a and 7 gives b, with no turning past either.
  ExpectSameRotation(Slerp(a, b, -1.0f), a);
  ExpectSameRotation(Slerp(a, b, 0.0f), a);
  ExpectSameRotation(Slerp(a, b, 1.0f), b);
  ExpectSameRotation(Slerp(a, b, 7.0f), b);
  ExpectSameRotation(Slerp(a, b, 0.5f), AngleAxis(45, Vec3::Up()));
  // The negated quaternion is the same rotation: the halfway point must not swing the long way.
  ExpectSameRotation(Slerp(a, {-b.x, -b.y, -b.z, -b.w}, 0.5f), AngleAxis(45, Vec3::Up()));
  // 270 degrees one way is 90 the other.
  ExpectSameRotation(Slerp(a, AngleAxis(270, Vec3::Up()), 0.5f), AngleAxis(-45, Vec3::Up()));
}

TEST(MathInterpolation, RotateTowardsAtItsLimits) {
  const Quat from = Quat::Identity();
  const Quat to = AngleAxis(90, Vec3::Up());
  // Within reach: exactly the target.
  EXPECT_EQ(RotateTowards(from, to, 90.0f), to);
  // These are exact comparisons: a target within reach is returned as it is, so callers can test
  // for arrival with ==.
  EXPECT_EQ(RotateTowards(from, to, 500.0f), to);
  EXPECT_EQ(RotateTowards(to, to, 0.0f), to);
  // Out of reach: by exactly maxDegrees along the way.
  const Quat step = RotateTowards(from, to, 30.0f);
  // The 90 degrees split into 30 done and 60 left, so the step stays on the direct path and does
  // not wander off it.
  EXPECT_NEAR(Angle(from, step), 30.0f, 1e-2f);
  EXPECT_NEAR(Angle(step, to), 60.0f, 1e-2f);
  ExpectSameRotation(step, AngleAxis(30, Vec3::Up()));
  ExpectSameRotation(RotateTowards(from, to, 0.0f), from);
}

TEST(MathInterpolation, RotateTowardsNeverOvershoots) {
  const Quat target = AngleAxis(100, Vec3::Up()) * AngleAxis(20, Vec3::Right());
  Quat current = Quat::Identity();
  float remaining = Angle(current, target);
  int steps = 0;
  // The loop ends only on an exact match, so it relies on the last step returning the target
  // itself. The limit of 100 keeps a failure from looping for ever.
  while (!(current == target) && steps < 100) {
    current = RotateTowards(current, target, 7.0f);
    const float now = Angle(current, target);
    // The angle left must shrink at every step. A step that swung past the target and back, or one
    // that stalled, would fail here.
    EXPECT_LT(now, remaining);
    remaining = now;
    ++steps;
  }
  EXPECT_EQ(current, target);
  EXPECT_LE(steps, 17);  // about 102 degrees in steps of 7
}

TEST(MathMove, MoveTowardsAtItsLimits) {
  struct Case {
    const char* name;
    Vec3 current, target;
    float maxDelta;
    Vec3 expected;
  };
  // The offset {3, 4, 0} has length 5, so the results come out round: a step of 2.5 goes halfway
  // to {1.5, 2, 0}, and -5 goes the full length backwards to {-3, -4, 0}. The cases with zero
  // distance have no direction to divide out, and must return the point unchanged even for a
  // negative step.
  const Case cases[] = {
      {"distance equals the step", {0, 0, 0}, {3, 4, 0}, 5.0f, {3, 4, 0}},
      {"step longer than the distance", {0, 0, 0}, {3, 4, 0}, 6.0f, {3, 4, 0}},
      {"step shorter than the distance", {0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {"zero step", {1, 2, 3}, {3, 4, 0}, 0.0f, {1, 2, 3}},
      {"zero distance", {1, 2, 3}, {1, 2, 3}, 1.0f, {1, 2, 3}},
      {"zero distance, negative step", {1, 2, 3}, {1, 2, 3}, -1.0f, {1, 2, 3}},
      {"negative step backs away", {0, 0, 0}, {3, 4, 0}, -5.0f, {-3, -4, 0}},
      {"from off the origin", {1, 1, 1}, {1, 1, 11}, 4.0f, {1, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 moved = MoveTowards(c.current, c.target, c.maxDelta);
    ExpectNear(moved, c.expected);
  }
  // Reaching the target gives the target itself, not something a rounding away.
  const Vec3 target{0.1f, 0.7f, -0.3f};
  EXPECT_EQ(MoveTowards({0.3f, 0.2f, 0.9f}, target, Distance({0.3f, 0.2f, 0.9f}, target)), target);
}

TEST(MathMove, MoveTowardsNeverOvershoots) {
  const Vec3 target{1.0f, 1.0f, 1.0f};
  Vec3 current{-2.0f, 0.5f, 3.0f};
  float distance = Distance(current, target);
  int steps = 0;
  // The distance is about 3.64, so twelve steps of 0.3 cover 3.6 and the thirteenth has only 0.04
  // to go. It must land exactly on the target for the loop to end by itself.
  while (!(current == target) && steps < 100) {
    current = MoveTowards(current, target, 0.3f);
    const float now = Distance(current, target);
    EXPECT_LT(now, distance);
    // distance still holds the value from before the step, so it has to be updated after this
    // check. The expected gain is 0.3, or all that was left on the last step.
    EXPECT_NEAR(distance - now, std::min(0.3f, distance), 1e-5f);
    distance = now;
    ++steps;
  }
  EXPECT_EQ(current, target);
}

TEST(MathRound, RoundHalfEven) {
  // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would
  // give 3 and 4. The pair 2.4999 and 2.5001 shows that only a true tie is treated this way.
  const std::pair<float, float> cases[] = {
      {2.5f, 2.0f},   {3.5f, 4.0f},    {-2.5f, -2.0f},  {0.5f, 0.0f},   {1.5f, 2.0f},
      {-1.5f, -2.0f}, {2.4999f, 2.0f}, {2.5001f, 3.0f}, {-3.7f, -4.0f}, {7.0f, 7.0f},
  };
  for (auto [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RoundHalfEven(value), expected);
  }
}

TEST(MathVector, ApproxEqualIsSquaredDistanceBelow1e10) {
  EXPECT_TRUE(ApproxEqual({1, 2, 3}, {1, 2, 3}));
  // The two lengths sit on either side of the limit: 0.9e-5 squared is 0.81e-10, just below 1e-10,
  // and 1.1e-5 squared is 1.21e-10, just above.
  EXPECT_TRUE(ApproxEqual({0, 0, 0}, {0.9e-5f, 0, 0}));
  EXPECT_FALSE(ApproxEqual({0, 0, 0}, {1.1e-5f, 0, 0}));
  EXPECT_FALSE(ApproxEqual({0, 0, 0}, {0, 0, -1e-3f}));
}

TEST(MathVector, NormalizedAndCrossFollowTheAxes) {
  // A vector this short gives zero rather than a unit vector, so a caller must allow for a result
  // without a direction.
  EXPECT_EQ(Normalized(Vec3{0, 0, 1e-6f}), Vec3::Zero());
  ExpectNear(Normalized(Vec3{0, 3, 4}), {0, 0.6f, 0.8f});
  // up x forward = right in this frame (the cross product LookRotation builds its basis with).
  EXPECT_EQ(Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
  // Two decimals, rounded and padded: 0.126 prints as 0.13 and 1 as 1.00.
  EXPECT_EQ(ToString({1.0f, -2.5f, 0.126f}), "(1.00, -2.50, 0.13)");
}

}  // namespace
}  // namespace rf
