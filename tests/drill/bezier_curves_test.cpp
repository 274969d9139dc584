// The curve helpers the drill and the water ride their turns on.
#include "drill/bezier_curves.h"

#include <gtest/gtest.h>

#include "drill/drill_controller.h"
#include "water/water_controller.h"

namespace rf {
namespace {

constexpr float kTight = 1e-5f;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = kTight) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Evenly spaced points on the x axis: a true cubic Bezier over them gives x = 3t, which makes any
// departure from it easy to read off.
const Vec3 kLine[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
// The drill's turn through the cell at (1, y, 3), entering along +x and leaving along +z.
const Vec3 kTurn[4] = {{0.6f, 1, 3}, {0.76f, 1, 3}, {1, 1, 3.36f}, {1, 1, 3.6f}};
// An irregular set with different values on each axis, so that swapped control points or mixed-up
// axes change the result.
const Vec3 kBent[4] = {{-1, 2, 0.5f}, {0.5f, -3, 4}, {2, 7, -1}, {6, 0.25f, 2}};

// At t = 0.5 the four weights are 0.125, 0.5, 0.25 and 0.125, so x = 0.5 * 1 + 0.25 * 2 + 0.125 *
// 3 = 1.375, where the Bezier point would be 1.5. The two agree at the ends.
TEST(BezierCurves, BlendPointOnALineIsNotTheBezierPoint) {
  struct Case {
    float t;
    float x;
  };
  // The cubic Bezier point would be 3t on this line; the blend-built one lags behind it.
  for (const Case c :
       {Case{0.0f, 0.0f}, Case{0.25f, 0.703125f}, Case{0.5f, 1.375f}, Case{1.0f, 3.0f}}) {
    SCOPED_TRACE(c.t);
    ExpectNear(BezierCurves::GetPointByLerp(kLine[0], kLine[1], kLine[2], kLine[3], c.t),
               {c.x, 0, 0});
  }
}

TEST(BezierCurves, BlendPointFollowsItsClosedForm) {
  for (const float s : {0.1f, 0.3f, 0.5f, 0.8f, 0.95f}) {
    SCOPED_TRACE(s);
    const float u = 1.0f - s;
    // The outer weights are those of a cubic Bezier; the inner ones are s * u * (3 - 2s) and 2 * s
    // * s * u instead of 3 * s * u * u and 3 * s * s * u. They still add up to 1, so moving all
    // four points moves the result equally.
    const Vec3 expected = kBent[0] * (u * u * u) + kBent[1] * (s * u * (3.0f - 2.0f * s)) +
                          kBent[2] * (2.0f * s * s * u) + kBent[3] * (s * s * s);
    ExpectNear(BezierCurves::GetPointByLerp(kBent[0], kBent[1], kBent[2], kBent[3], s), expected,
               1e-4f);
  }
}

// The derivative is that of the true cubic Bezier, not the slope of the blended point above. Its
// three leg weights add up to 1 and each leg here is 1 long, so the factor 3 remains.
TEST(BezierCurves, DerivativeOnALineIsConstant) {
  for (const float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    SCOPED_TRACE(t);
    ExpectNear(BezierCurves::GetFirstDerivate(kLine[0], kLine[1], kLine[2], kLine[3], t),
               {3, 0, 0});
  }
}

// For the bent points this means (4.5, -15, 10.5) at the start and (12, -20.25, 9) at the end.
TEST(BezierCurves, DerivativeAtTheEndsIsThreeTimesTheEndLegs) {
  ExpectNear(BezierCurves::GetFirstDerivate(kBent[0], kBent[1], kBent[2], kBent[3], 0.0f),
             (kBent[1] - kBent[0]) * 3.0f);
  ExpectNear(BezierCurves::GetFirstDerivate(kBent[0], kBent[1], kBent[2], kBent[3], 1.0f),
             (kBent[3] - kBent[2]) * 3.0f);
}

TEST(BezierCurves, ParameterIsClampedToTheUnitRange) {
  struct Case {
    float t;
    float clampedTo;
  };
  for (const Case c :
       {Case{-1.0f, 0.0f}, Case{-0.01f, 0.0f}, Case{1.7f, 1.0f}, Case{40.0f, 1.0f}}) {
    SCOPED_TRACE(c.t);
    // Compared exactly, without a tolerance: an outside parameter has to give the very same floats
    // as the limit it is clamped to.
    EXPECT_EQ(BezierCurves::GetFirstDerivate(kBent[0], kBent[1], kBent[2], kBent[3], c.t),
              BezierCurves::GetFirstDerivate(kBent[0], kBent[1], kBent[2], kBent[3], c.clampedTo));
    EXPECT_EQ(BezierCurves::GetPointByLerp(kBent[0], kBent[1], kBent[2], kBent[3], c.t),
              BezierCurves::GetPointByLerp(kBent[0], kBent[1], kBent[2], kBent[3], c.clampedTo));
  }
  ExpectNear(BezierCurves::GetPointByLerp(kBent[0], kBent[1], kBent[2], kBent[3], -1.0f), kBent[0]);
  ExpectNear(BezierCurves::GetPointByLerp(kBent[0], kBent[1], kBent[2], kBent[3], 1.7f), kBent[3]);
}

TEST(BezierCurves, DrillTurnExampleAtHalfway) {
  using Fn = Vec3 (*)(Vec3, Vec3, Vec3, Vec3, float);
  // Plain function pointers can hold these operations because they are static members; no drill or
  // water object is needed.
  struct Owner {
    const char* name;
    Fn point;
    Fn derivative;
  };
  // The drill and the water offer the same operations with the same results.
  for (const Owner o :
       {Owner{"BezierCurves", &BezierCurves::GetPointByLerp, &BezierCurves::GetFirstDerivate},
        Owner{"DrillController", &DrillController::GetPointByLerp,
              &DrillController::GetFirstDerivate},
        Owner{"WaterController", &WaterController::GetPointByLerp,
              &WaterController::GetFirstDerivate}}) {
    SCOPED_TRACE(o.name);
    // With the halfway weights 0.125, 0.5, 0.25 and 0.125, x = 0.075 + 0.38 + 0.25 + 0.125 = 0.83
    // and z = 3 + 0.25 * 0.36 + 0.125 * 0.6 = 3.165.
    ExpectNear(o.point(kTurn[0], kTurn[1], kTurn[2], kTurn[3], 0.5f), {0.83f, 1, 3.165f});
    ExpectNear(o.derivative(kTurn[0], kTurn[1], kTurn[2], kTurn[3], 0.5f), {0.48f, 0, 0.72f});
  }
}

}  // namespace
}  // namespace rf
