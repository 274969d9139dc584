// The plane mesh, its dents and the soft ground that takes the drill's track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/game_manager.h"
#include "platform/mesh.h"
#include "scenery/deformable_mesh.h"
#include "scenery/generate_plane_mesh.h"
#include "scenery/physics_deformer.h"
#include "session/autoplayer.h"
#include "support/log_capture.h"
#include "support/scenario.h"

namespace rf::testing {
namespace {

// The tests build a flat grid of vertices, press dents into it and compare the result with
// positions worked out by hand or by a plain scan. AddGround makes one object whose plane and
// dents share a mesh; the plane is there at once, but a frame has to pass before the dents have
// their copies of the vertices. After that a report, a point with a radius, comes in by a direct
// AddDepression call or through the game's CollideMesh event. DentedCount then tells how many
// modifiedVertices differ from originalVertices.
struct Ground {
  ObjectRef object;
  GeneratePlaneMesh* plane = nullptr;
  DeformableMesh* dents = nullptr;
  Mesh& mesh() const { return *plane->mesh(); }
};

// The fields are set inside the Load callback because the mesh is built by the time Load returns:
// the PlaneMesh tests read it without a step. Set afterwards, size and gridSize would come too
// late. The pointers in the result are borrowed from the scene and must not be used after it is
// gone.
Ground AddGround(Scene& scene, float size, int gridSize, float depth, Vec3 at = {}) {
  Ground g;
  scene.Load([&](Scene& s) {
    g.object = s.CreateObject("ground");
    g.object->transform().SetPosition(at);
    g.object->AddBehaviour<MeshFilter>();
    g.plane = &g.object->AddBehaviour<GeneratePlaneMesh>();
    g.plane->size = size;
    g.plane->gridSize = gridSize;
    g.dents = &g.object->AddBehaviour<DeformableMesh>();
    g.dents->maximumDepression = depth;
  });
  return g;
}

TEST(PlaneMesh, DefaultLayout) {
  Scene scene;
  Ground g = AddGround(scene, 1.0f, 16, 0.0f);
  const Mesh& m = g.mesh();
  ASSERT_EQ(m.vertices.size(), 289u);
  ASSERT_EQ(m.normals.size(), 289u);
  ASSERT_EQ(m.uv.size(), 289u);
  EXPECT_EQ(m.triangles.size(), 512u * 3u);
  struct Case {
    size_t index;
    Vec3 position;
    Vec2 uv;
  };
  // Vertices run along z first and then step in x, so index = i * 17 + j. Index 17 is i = 1, j =
  // 0, hence x = -0.5 + 1/16 = -0.4375 and u = 1/16.
  const Case cases[] = {
      {0, {-0.5f, 0, -0.5f}, {0, 0}},
      {16, {-0.5f, 0, 0.5f}, {0, 1}},
      {17, {-0.4375f, 0, -0.5f}, {0.0625f, 0}},
      {288, {0.5f, 0, 0.5f}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.vertices[c.index], c.position) << c.index;
    EXPECT_EQ(m.uv[c.index], c.uv) << c.index;
  }
  for (const Vec3& n : m.normals)
    EXPECT_EQ(n, Vec3::Up());
  EXPECT_EQ(std::vector<uint32_t>(m.triangles.begin(), m.triangles.begin() + 6),
            (std::vector<uint32_t>{18, 17, 0, 0, 1, 18}));
  // k = 16 ends the first row: the next quad starts at 17.
  EXPECT_EQ(std::vector<uint32_t>(m.triangles.begin() + 16 * 6, m.triangles.begin() + 17 * 6),
            (std::vector<uint32_t>{35, 34, 17, 17, 18, 35}));
}

TEST(PlaneMesh, SizesAndGrids) {
  struct Case {
    float size;
    int grid;
    std::vector<uint32_t> firstQuad;
    Vec3 last;
  };
  const Case cases[] = {
      {1.0f, 1, {3, 2, 0, 0, 1, 3}, {0.5f, 0, 0.5f}},
      {2.0f, 2, {4, 3, 0, 0, 1, 4}, {1.0f, 0, 1.0f}},
      {2.0f, 16, {18, 17, 0, 0, 1, 18}, {1.0f, 0, 1.0f}},
  };
  for (const Case& c : cases) {
    Scene scene;
    const Mesh& m = AddGround(scene, c.size, c.grid, 0.0f).mesh();
    const size_t side = static_cast<size_t>(c.grid) + 1;
    EXPECT_EQ(m.vertices.size(), side * side) << c.grid;
    EXPECT_EQ(m.triangles.size(), static_cast<size_t>(c.grid * c.grid * 6)) << c.grid;
    EXPECT_EQ(std::vector<uint32_t>(m.triangles.begin(), m.triangles.begin() + 6), c.firstQuad);
    EXPECT_EQ(m.vertices.front(), (Vec3{-c.size / 2, 0, -c.size / 2}));
    EXPECT_EQ(m.vertices.back(), c.last);
    for (uint32_t index : m.triangles)
      EXPECT_LT(index, m.vertices.size());
  }
}

TEST(PlaneMesh, TrianglesFaceUp) {
  Scene scene;
  const Mesh& m = AddGround(scene, 1.0f, 4, 0.0f).mesh();
  for (size_t t = 0; t < m.triangles.size(); t += 3) {
    // The first triangle of a grid of 4 is 6, 5, 0. From a = (-0.25, 0, -0.25) the edges are (0,
    // 0, -0.25) and (-0.25, 0, -0.25), so the y of their cross product is -0.25 * -0.25 = 0.0625.
    const Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]],
               c = m.vertices[m.triangles[t + 2]];
    // Clockwise seen from above in a left-handed frame: the cross product points up.
    EXPECT_GT(Cross(b - a, c - a).y, 0.0f) << t / 3;
  }
}

int DentedCount(const DeformableMesh& d) {
  int n = 0;
  for (size_t i = 0; i < d.modifiedVertices.size(); ++i) {
    n += d.modifiedVertices[i] == d.originalVertices[i] ? 0 : 1;
  }
  return n;
}

class Dents : public ::testing::Test {
 protected:
  void SetUp() override {
    g = AddGround(scene, 1.0f, 16, 0.2f);
    scene.Step(kFrame);  // the first frame takes the vertices
  }
  Scene scene;
  // Must be declared after scene, whose log it takes when it is built. It listens before SetUp
  // runs, so it also hears what the first frame logs.
  LogCapture log{scene.log()};
  Ground g;
};

TEST_F(Dents, FirstFrameTakesTwoCopiesAndMarksTheMeshDynamic) {
  EXPECT_EQ(g.dents->originalVertices, g.mesh().vertices);
  EXPECT_EQ(g.dents->modifiedVertices, g.mesh().vertices);
  EXPECT_TRUE(g.mesh().dynamic);
  EXPECT_EQ(log.Count("Mesh Regenerated"), 1);
}

TEST_F(Dents, AReportDentsTheNineVerticesWithinReachFlat) {
  // The point is as high above the plane as a dent is deep, 0.2, so only the distance across
  // counts. Vertices are 1/16 = 0.0625 apart: the neighbours at 0.0625 and the diagonals at about
  // 0.088 lie within 0.1, the next ones at 0.125 do not.
  g.dents->AddDepression({0, 0.2f, 0}, 0.1f);
  std::vector<size_t> dented;
  for (size_t i = 0; i < g.mesh().vertices.size(); ++i) {
    const Vec3 v = g.mesh().vertices[i];
    const Vec3 rest = g.dents->originalVertices[i];
    if (v == rest)
      continue;
    dented.push_back(i);
    EXPECT_EQ(v, (Vec3{rest.x, -0.2f, rest.z})) << i;  // exactly the full depth, no falloff
  }
  // The centre (8, 8) = 144, its four neighbours and its four diagonals.
  EXPECT_EQ(dented, (std::vector<size_t>{126, 127, 128, 143, 144, 145, 160, 161, 162}));
  const uint64_t version = g.mesh().version;
  const std::vector<Vec3> before = g.mesh().vertices;
  // Reach is measured from where a vertex would go next. For a dented one that is -0.4, which is
  // 0.2 away from the level this report aims at and so outside the radius of 0.1.
  g.dents->AddDepression({0, 0.2f, 0}, 0.1f);  // again: nothing deepens
  EXPECT_EQ(g.mesh().vertices, before);
  EXPECT_GT(g.mesh().version, version);  // the vertices were sent again
}

TEST_F(Dents, ReportsThatDentNothing) {
  struct Case {
    Vec3 point;
    float radius;
  };
  const Case cases[] = {
      {{0, 0.2f, 0}, 0.0f},  // the test is strict: radius 0 reaches nothing
      {{0, 0.2f, 0}, -1.0f},
      {{0, 0.2f, 0.125f}, 0.0f},  // exactly on a vertex's spot, still nothing
      {{5, 0.2f, 5}, 0.5f},       // far off the mesh
      {{0, 1.0f, 0}, 0.5f},       // too high above it
  };
  for (const Case& c : cases) {
    g.dents->AddDepression(c.point, c.radius);
    EXPECT_EQ(DentedCount(*g.dents), 0) << ToString(c.point) << " r " << c.radius;
  }
}

TEST_F(Dents, OverlappingReportsNeverDeepen) {
  // With a radius of 0.3 a dented vertex can be in reach again, since its next place is only 0.2
  // from the aimed level. It still stays at -0.2, because a dent sets the rest position minus the
  // depth and does not subtract from the current one.
  for (float z : {-0.25f, -0.125f, 0.0f, 0.125f, 0.25f})
    g.dents->AddDepression({0, 0.2f, z}, 0.3f);
  ASSERT_GT(DentedCount(*g.dents), 9);
  for (size_t i = 0; i < g.mesh().vertices.size(); ++i) {
    const float y = g.mesh().vertices[i].y;
    EXPECT_TRUE(y == 0.0f || y == -0.2f) << i << " at " << y;
  }
}

TEST(DentedMesh, AMovedMeshDentsWhereThePointIsOverIt) {
  Scene scene;
  Ground g = AddGround(scene, 2.0f, 16, 0.1f, {10, 0.5f, 3});
  scene.Step(kFrame);
  // A report on the spot 0.1 above the vertex at local (0.5, 0, -0.25), row 12, column 6.
  g.dents->AddDepression({10.5f, 0.6f, 2.75f}, 0.1f);
  // Vertices are 2 / 16 = 0.125 apart, so a radius of 0.1 reaches just one: row (0.5 + 1) / 0.125
  // = 12, column (-0.25 + 1) / 0.125 = 6.
  ASSERT_EQ(DentedCount(*g.dents), 1);
  EXPECT_EQ(g.mesh().vertices[12 * 17 + 6], (Vec3{0.5f, -0.1f, -0.25f}));
}

TEST(DentedMesh, MeshRegeneratedTakesTheDentedPositionsAsTheNewRest) {
  Scene scene;
  Ground g = AddGround(scene, 1.0f, 16, 0.2f);
  scene.Step(kFrame);
  g.dents->AddDepression({0, 0.2f, 0}, 0.01f);
  ASSERT_EQ(g.mesh().vertices[144].y, -0.2f);
  g.dents->MeshRegenerated();
  EXPECT_EQ(g.dents->originalVertices[144].y, -0.2f);
  // The new rest is -0.2, so the next dent ends at -0.4 and the report has to come from 0.4 above
  // to meet it. With the old rest of 0 the vertex would have stayed at -0.2.
  g.dents->AddDepression({0, 0.4f, 0}, 0.01f);
  EXPECT_EQ(g.mesh().vertices[144].y, -0.4f);
}

// The soft ground the finish carries, in a whole game.
class SoftGround : public ::testing::Test {
 protected:
  void SetUp() override { s.Step(); }
  // Looked up afresh on each call, since a level's end replaces the ground. The check is an EXPECT
  // because an ASSERT works only in a function that returns nothing.
  DeformableMesh& ground() {
    auto found = s.scene().FindBehaviours<DeformableMesh>();
    EXPECT_EQ(found.size(), 1u);
    return *found.front();
  }
  Scenario s{5};
};

TEST_F(SoftGround, StandsPastTheFinishAndListensAfterItsFirstFrame) {
  s.Step();
  DeformableMesh& d = ground();
  const Vec3 finish = s.scene().FindWithTag("Finish Pos")->transform().position();
  EXPECT_EQ(d.transform().position(), (finish + Vec3{2.0f, 0.5f, 0.0f}));
  EXPECT_EQ(s.game().CollideMesh.RuntimeListenerCount(), 1u);
  EXPECT_EQ(d.originalVertices.size(), 289u);
}

TEST_F(SoftGround, TheDrillRunningThroughLeavesATrack) {
  s.Step();
  DeformableMesh& d = ground();
  const Vec3 at = d.transform().position();
  GameObject& drill = *s.scene().FindWithTag("Drill").Get();
  // Through the middle of the soft ground along +x, at the drill's height.
  for (float x = -1.0f; x <= 1.0f; x += 0.05f) {
    drill.transform().SetPosition({at.x + x, 1.0f, at.z});
    s.Step();
  }
  const int dented = DentedCount(d);
  EXPECT_GT(dented, 17 * 3);
  for (size_t i = 0; i < d.modifiedVertices.size(); ++i) {
    if (d.modifiedVertices[i] == d.originalVertices[i])
      continue;
    EXPECT_LT(std::abs(d.originalVertices[i].z), 0.5f) << "only along the drill's way";
  }
}

TEST_F(SoftGround, ALevelEndDropsTheListenersAndTheNewGroundListensAgain) {
  s.Step();
  DeformableMesh& d = ground();
  // This handle can still be asked whether its object lives after the level is replaced; d must
  // not be used from then on.
  const ObjectRef oldGround = d.objectRef();
  s.game().CollideMesh.Invoke(d.transform().position() + Vec3{0, 0.4f, 0}, 0.45f);
  const int dented = DentedCount(d);
  ASSERT_GT(dented, 0);
  // What the level end routine does first: the dents stay, later reports reach nobody.
  s.game().CollideMesh.RemoveAllListeners();
  EXPECT_EQ(DentedCount(d), dented);
  s.game().CollideMesh.Invoke(d.transform().position() + Vec3{0.5f, 0.4f, 0.5f}, 0.45f);
  EXPECT_EQ(DentedCount(d), dented);
  // The whole routine: the old ground goes with its level, the new one listens from its first
  // frame on.
  s.game().Win(0);
  s.Step(2);
  EXPECT_FALSE(oldGround.IsLive());
  EXPECT_EQ(s.game().CollideMesh.RuntimeListenerCount(), 1u);
  EXPECT_EQ(DentedCount(ground()), 0);
}

TEST(SoftGroundInPlay, TheDrillRunningOutPastTheFinishDentsIt) {
  Scenario s(3);
  Autoplayer player(AutoplayMode::Shortest);
  for (int frame = 0; frame < 60 * 60 && s.game().OnWin.raisedCount() == 0; ++frame) {
    // The order matters: the touches are opened for the frame, the player adds its own, and then
    // the step acts on them.
    s.touches().BeginFrame();
    player.BeforeFrame(s.scene(), s.touches());
    s.scene().Step(kFrame);
  }
  ASSERT_EQ(s.game().OnWin.raisedCount(), 1u);
  auto grounds = s.scene().FindBehaviours<DeformableMesh>();
  ASSERT_EQ(grounds.size(), 1u);
  EXPECT_GT(DentedCount(*grounds.front()), 0);
  for (const Vec3& v : grounds.front()->plane->mesh()->vertices) {
    EXPECT_TRUE(v.y == 0.0f || v.y == -0.1f) << v.y;
  }
}

TEST(PhysicsDeformer, ReportsEveryColliderInsideEveryStep) {
  Scenario s(5);
  s.Step();
  std::vector<std::pair<Vec3, float>> reports;
  s.game().CollideMesh.RemoveAllListeners();
  s.game().CollideMesh.AddListener(ObjectRef{}, [&](Vec3 p, float r) {
    reports.push_back({p, r});
  });
  Scene& scene = s.scene();
  ObjectRef volume = scene.CreateObject("volume");
  volume->AddBoxCollider({}, {2, 2, 2}, true).inRaycasts = false;
  volume->AddBehaviour<PhysicsDeformer>().collisionRadius = 0.7f;
  volume->transform().SetPosition({-20, 0, 0});
  for (Vec3 at : {Vec3{-20.5f, 0, 0}, Vec3{-19.5f, 0.25f, 0}}) {
    ObjectRef body = scene.CreateObject("body");
    body->hasBody = true;
    body->AddBoxCollider({}, {0.2f, 0.2f, 0.2f});
    body->transform().SetPosition(at);
  }
  // Reports are made per fixed step, and a frame need not hold exactly one of those, so the
  // expected number comes from the scene's own count: 8 steps with two bodies inside would mean 16
  // reports.
  const int64_t steps = scene.time().fixedStepCount;
  s.Step(10);
  const int64_t stepped = scene.time().fixedStepCount - steps;
  ASSERT_EQ(reports.size(), static_cast<size_t>(stepped * 2));
  for (const auto& [p, r] : reports) {
    EXPECT_EQ(r, 0.7f);
    EXPECT_TRUE(p == (Vec3{-20.5f, 0, 0}) || p == (Vec3{-19.5f, 0.25f, 0})) << ToString(p);
  }
}

// What a dent does to a copy of the vertices, worked out over every vertex.
std::vector<Vec3> DentedEverywhere(std::vector<Vec3> current, const std::vector<Vec3>& rest,
                                   Vec3 localPoint, float depth, float radius) {
  const Vec3 down{0.0f, -depth, 0.0f};
  for (size_t i = 0; i < current.size(); ++i) {
    // Reach is measured from the present place lowered by the depth, but the new position is built
    // on the rest place, so repeated dents don't add up. A NaN distance fails the comparison and
    // dents nothing; an infinite radius takes every vertex at a finite distance.
    if (Length(localPoint - (current[i] + down)) < radius)
      current[i] = rest[i] + down;
  }
  return current;
}

TEST(DentedMesh, DentsExactlyTheVerticesAScanOfAllWouldDent) {
  Scene scene;
  Ground g = AddGround(scene, 2.0f, 16, 0.1f, {3, 0.5f, -2});
  scene.Step(kFrame);
  struct Case {
    Vec3 local;  // the report, relative to the plane's centre
    float radius;
  };
  const Case cases[] = {
      {{0.0f, 0.1f, 0.0f}, 0.6f},      // the drill's radius in the middle
      {{0.875f, 0.1f, -1.0f}, 0.6f},   // on the edge, a vertex's spot
      {{-1.0f, 0.1f, -1.0f}, 0.125f},  // a corner, reaching one step along each edge
      {{0.3f, 0.1f, 0.3f}, 0.125f},    // exactly one step from vertices: strict test
      {{1.4f, 0.1f, 0.2f}, 0.6f},      // past the edge, reaching back over it
      {{0.0f, 0.1f, 0.0f}, 5.0f},      // wider than the plane
      {{0.0f, 0.1f, 0.0f}, INFINITY},  // not a finite radius
      {{NAN, 0.1f, 0.0f}, 0.6f},       // not a finite point
  };
  for (const Case& c : cases) {
    // The dents stay from case to case, so the expectation starts from what the mesh holds now and
    // is worked out before the report changes it.
    const std::vector<Vec3> before = g.dents->modifiedVertices;
    const Vec3 world = Vec3{3, 0.5f, -2} + c.local;
    const Transform& placed = g.object->transform();
    // Only the height ends up mirrored: a report at (0.3, 0.1, 0.3) gives r = (-0.3, -0.1, -0.3)
    // and local = (0.3, -0.1, 0.3), level with an undented vertex lowered by 0.1.
    const Vec3 r = placed.InverseTransformVector(placed.position() - world);
    const Vec3 local{-r.x, r.y, -r.z};  // the spot above a vertex, in the plane's frame
    const std::vector<Vec3> expected =
        DentedEverywhere(before, g.dents->originalVertices, local, 0.1f, c.radius);
    g.dents->AddDepression(world, c.radius);
    EXPECT_EQ(g.dents->modifiedVertices, expected) << ToString(c.local) << " r " << c.radius;
    EXPECT_EQ(g.mesh().vertices, expected);
  }
}

TEST(VertexBuckets, VisitsEveryVertexInReachAndFewOthers) {
  std::vector<Vec3> vertices;
  for (int i = 0; i <= 16; ++i) {
    for (int j = 0; j <= 16; ++j)
      vertices.push_back(
          {-1.0f + 0.125f * static_cast<float>(i), 0.0f, -1.0f + 0.125f * static_cast<float>(j)});
  }
  VertexBuckets buckets;
  buckets.Build(vertices);
  const float radius = 0.25f;
  for (Vec3 centre : {Vec3{0, 0, 0}, Vec3{-1, 0, 1}, Vec3{0.3f, 0, -0.7f}}) {
    std::vector<bool> seen(vertices.size(), false);
    size_t visits = 0;
    ASSERT_TRUE(buckets.ForEachNear(centre.x, centre.z, radius, [&](uint32_t i) {
      EXPECT_FALSE(seen[i]) << "visited twice: " << i;
      seen[i] = true;
      ++visits;
    }));
    for (size_t i = 0; i < vertices.size(); ++i) {
      const float dx = vertices[i].x - centre.x, dz = vertices[i].z - centre.z;
      const bool inReach = std::sqrt(dx * dx + dz * dz) <= radius;
      EXPECT_TRUE(seen[i] || !inReach) << ToString(centre) << " left out " << i;
    }
    // Visiting all 289 vertices would pass the checks above, so this limit of 72 demands real
    // narrowing. Around the middle, 13 vertices are truly in reach.
    EXPECT_LT(visits, vertices.size() / 4) << ToString(centre);
  }
  // A NaN centre and buckets that were never built both give false, so a caller must look at the
  // result before taking no visits to mean no vertices nearby.
  EXPECT_FALSE(buckets.ForEachNear(NAN, 0.0f, radius, [](uint32_t) {}));
  EXPECT_FALSE(VertexBuckets{}.ForEachNear(0.0f, 0.0f, radius, [](uint32_t) {}));
}

}  // namespace
}  // namespace rf::testing
