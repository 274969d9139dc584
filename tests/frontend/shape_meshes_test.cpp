// The primitives: inside the unit cube, wound outward, and shaped as the looks expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/shapes.h"
#include "frontend/core/shape_meshes.h"

namespace rf {
namespace {

// Builds meshes through BuildShapeMesh and checks their geometry by arithmetic on the vertex and
// index lists, with nothing drawn. Sweeps over shapes and details check bounds, normals and
// winding. Closed solids are compared with their exact volumes, and round shapes and rails with
// distances from an axis or corner. The last tests feed small hand-made quads through FromGameMesh
// and ask for kinds that yield no triangles. No test leaves state for another, so they can run in
// any order.
constexpr Shape::Kind kPrimitives[] = {Shape::Box,  Shape::Sphere,       Shape::Cylinder,
                                       Shape::Cone, Shape::StraightRail, Shape::CurvedRail,
                                       Shape::Coin, Shape::Water};
constexpr Detail kDetails[] = {Detail::Fine, Detail::Coarse, Detail::Tiny};

// Signed volume by the divergence theorem: positive when every triangle faces outward.
float Volume(const ShapeMesh& mesh) {
  float volume = 0.0f;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[i]].position;
    const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
    // One sixth of this product is the signed volume of the tetrahedron from the origin to the
    // triangle. Swapping two corners flips its sign, so inward triangles subtract. Only for a
    // closed mesh does the sum equal the enclosed volume.
    volume += Dot(a, Cross(b, c)) / 6.0f;
  }
  return volume;
}

// In the rail meshes a red tint above 1 marks the rails themselves. The rail tests skip the other
// vertices by it, so changing the tints can change what they measure.
bool IsSteel(const MeshVertex& v) {
  return v.tint.x > 1.0f;
}

TEST(ShapeMeshes, FitTheUnitCubeWithUnitNormalsAndOutwardTriangles) {
  for (Detail detail : kDetails) {
    for (Shape::Kind shape : kPrimitives) {
      const ShapeMesh mesh = BuildShapeMesh(shape, detail);
      SCOPED_TRACE(static_cast<int>(shape));
      // A fatal check, because an empty mesh would pass the loops below without testing anything.
      ASSERT_FALSE(mesh.indices.empty());
      ASSERT_EQ(mesh.indices.size() % 3, 0u);
      for (const MeshVertex& v : mesh.vertices) {
        for (float c : {v.position.x, v.position.y, v.position.z}) {
          EXPECT_LE(std::abs(c), 0.5f + 1e-5f);
        }
        EXPECT_NEAR(Length(v.normal), 1.0f, 1e-4f);
      }
      for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
        const MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
        // The cross product points to the side from which a, b, c run counter-clockwise, and must
        // agree with the summed corner normals. A triangle with no area gives zero, which is why
        // zero passes.
        const Vec3 facing = Cross(b.position - a.position, c.position - a.position);
        EXPECT_GE(Dot(facing, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
      }
    }
  }
}

TEST(ShapeMeshes, ClosedSolidsEncloseTheirVolume) {
  EXPECT_NEAR(Volume(BuildShapeMesh(Shape::Box)), 1.0f, 1e-5f);
  const float pi = 3.14159265f;
  // A sphere of radius 0.5 holds 4/3 * pi * 0.125 = pi / 6, about 0.524. Flat facets cut inside
  // the curve, hence a wider tolerance than the box has.
  EXPECT_NEAR(Volume(BuildShapeMesh(Shape::Sphere)), pi / 6.0f, 0.03f);
  EXPECT_NEAR(Volume(BuildShapeMesh(Shape::Cylinder)), pi / 4.0f, 0.02f);
  EXPECT_NEAR(Volume(BuildShapeMesh(Shape::Coin)), pi / 4.0f, 0.02f);
  // A third of the cylinder's pi / 4, about 0.262.
  EXPECT_NEAR(Volume(BuildShapeMesh(Shape::Cone)), pi / 12.0f, 0.01f);
  // Few facets lose much volume, so the coarse sphere only has to keep about two thirds of the
  // exact 0.524.
  EXPECT_GT(Volume(BuildShapeMesh(Shape::Sphere, Detail::Coarse)), 0.35f);
}

TEST(ShapeMeshes, AxesOfTheRoundShapes) {
  // Cylinder: round in x-z, the axis along y.
  for (const MeshVertex& v : BuildShapeMesh(Shape::Cylinder).vertices) {
    EXPECT_LE(std::hypot(v.position.x, v.position.z), 0.5f + 1e-5f);
  }
  // Coin: round in x-y, thin along z.
  const ShapeMesh coin = BuildShapeMesh(Shape::Coin);
  float maxZ = 0.0f, maxX = 0.0f;
  for (const MeshVertex& v : coin.vertices) {
    EXPECT_LE(std::hypot(v.position.x, v.position.y), 0.5f + 1e-5f);
    maxZ = std::max(maxZ, v.position.z);
    maxX = std::max(maxX, v.position.x);
  }
  // The mesh itself reaches z = 0.5, so the coin's thinness is not in these vertices.
  EXPECT_FLOAT_EQ(maxZ, 0.5f);
  EXPECT_NEAR(maxX, 0.5f, 1e-5f);
  // Cone: the tip at +x, the round base at -x.
  const ShapeMesh cone = BuildShapeMesh(Shape::Cone);
  const auto tip = std::max_element(
      cone.vertices.begin(), cone.vertices.end(),
      [](const MeshVertex& a, const MeshVertex& b) { return a.position.x < b.position.x; });
  EXPECT_EQ(tip->position, (Vec3{0.5f, 0.0f, 0.0f}));
  // The allowed radius shrinks linearly along x: 0.5 at the base (x = -0.5), 0.25 at x = 0 and
  // nothing at the tip (x = 0.5).
  for (const MeshVertex& v : cone.vertices) {
    if (v.position.x < -0.49f) {
      EXPECT_LE(std::hypot(v.position.y, v.position.z), 0.5f + 1e-5f);
    }
    // The side narrows toward the tip.
    EXPECT_LE(std::hypot(v.position.y, v.position.z), 0.5f * (0.5f - v.position.x) + 1e-5f);
  }
}

TEST(ShapeMeshes, StraightRailRunsAlongZAcrossTheCell) {
  for (Detail detail : kDetails) {
    const ShapeMesh rail = BuildShapeMesh(Shape::StraightRail, detail);
    // The limits start beyond the opposite ends of the cell, so the first steel vertex replaces
    // both. With no steel at all they stay at 1 and -1 and the checks after the loop fail.
    float minZ = 1.0f, maxZ = -1.0f;
    bool left = false, right = false;
    for (const MeshVertex& v : rail.vertices) {
      if (!IsSteel(v))
        continue;
      minZ = std::min(minZ, v.position.z);
      maxZ = std::max(maxZ, v.position.z);
      // Each rail is centred half a gauge from x = 0, and its vertices lie at most half a rail
      // width from that centre line.
      EXPECT_NEAR(std::abs(v.position.x), kRailGauge * 0.5f, kRailWidth * 0.5f + 1e-5f);
      left = left || v.position.x < 0.0f;
      right = right || v.position.x > 0.0f;
    }
    // The steel must end exactly on both cell borders, or rails in neighbouring cells would show a
    // gap.
    EXPECT_FLOAT_EQ(minZ, -0.5f);
    EXPECT_FLOAT_EQ(maxZ, 0.5f);
    // The distance check above uses the absolute x, so one rail alone would satisfy it. This
    // proves there is one on each side.
    EXPECT_TRUE(left && right);
  }
}

TEST(ShapeMeshes, CurvedRailJoinsTheMinusZAndPlusXSides) {
  for (Detail detail : kDetails) {
    const ShapeMesh rail = BuildShapeMesh(Shape::CurvedRail, detail);
    int onMinusZ = 0, onPlusX = 0;
    for (const MeshVertex& v : rail.vertices) {
      if (!IsSteel(v))
        continue;
      // Both rails keep their distance from the cell corner (+0.5, -0.5).
      const float r = std::hypot(v.position.x - 0.5f, v.position.z + 0.5f);
      // The two rails are arcs about that corner, with radii half a gauge below and above 0.5. A
      // vertex is judged by the nearer arc.
      const float toRail = std::min(std::abs(r - (0.5f - kRailGauge * 0.5f)),
                                    std::abs(r - (0.5f + kRailGauge * 0.5f)));
      EXPECT_LE(toRail, kRailWidth * 0.5f + 1e-4f);
      // Where the rails meet the cell's sides they line up with a straight piece's rails.
      if (std::abs(v.position.z + 0.5f) < 1e-5f) {
        ++onMinusZ;
        EXPECT_NEAR(std::abs(v.position.x), kRailGauge * 0.5f, kRailWidth * 0.5f + 1e-4f);
      }
      if (std::abs(v.position.x - 0.5f) < 1e-5f) {
        ++onPlusX;
        // On the +x side the track leaves along x, so the gauge is measured across z here, where
        // the -z side measures it across x.
        EXPECT_NEAR(std::abs(v.position.z), kRailGauge * 0.5f, kRailWidth * 0.5f + 1e-4f);
      }
      // Nothing reaches the +z or the -x side.
      EXPECT_LT(v.position.z, 0.5f - 0.05f);
      EXPECT_GT(v.position.x, -0.5f + 0.05f);
    }
    // Without these counts, a curve that stopped short of a border would skip the line-up checks
    // and still pass.
    EXPECT_GT(onMinusZ, 0);
    EXPECT_GT(onPlusX, 0);
  }
}

TEST(ShapeMeshes, CoarseDetailIsLighter) {
  for (Shape::Kind shape : {Shape::Sphere, Shape::Cylinder, Shape::Cone, Shape::Coin,
                            Shape::StraightRail, Shape::CurvedRail}) {
    // The index count is three times the triangle count, so it stands for the drawing cost.
    EXPECT_LT(BuildShapeMesh(shape, Detail::Coarse).indices.size(),
              BuildShapeMesh(shape, Detail::Fine).indices.size())
        << static_cast<int>(shape);
  }
  // Round things are lighter still where a cell is a few pixels wide.
  for (Shape::Kind shape : {Shape::Sphere, Shape::Cylinder, Shape::Cone, Shape::Coin}) {
    EXPECT_LT(BuildShapeMesh(shape, Detail::Tiny).indices.size(),
              BuildShapeMesh(shape, Detail::Coarse).indices.size())
        << static_cast<int>(shape);
  }
  // These three scales pin one value for each detail. The switches lie somewhere between 6 and 15
  // and between 15 and 100.
  EXPECT_EQ(DetailForScale(100.0f), Detail::Fine);
  EXPECT_EQ(DetailForScale(15.0f), Detail::Coarse);
  EXPECT_EQ(DetailForScale(6.0f), Detail::Tiny);
}

TEST(ShapeMeshes, GeneratedMeshKeepsItsTrianglesAndNormals) {
  Mesh quad;
  quad.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
  // The first normal has length 2 on purpose, to show that lengths are brought to 1 on conversion.
  quad.SetNormals({{0, 2, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
  quad.SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 9});  // the last one names a missing vertex
  const ShapeMesh mesh = FromGameMesh(quad);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh.vertices[0].normal, Vec3::Up());  // normalised
  EXPECT_EQ(mesh.vertices[2].position, (Vec3{1, 0, 1}));
}

TEST(ShapeMeshes, GeneratedMeshWithoutNormalsGetsThemFromItsTriangles) {
  Mesh quad;
  // No normals are set, so the conversion has to derive them. The fifth vertex belongs to neither
  // triangle and has nothing to derive one from, so it must get the upward default.
  quad.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {5, 5, 5}});
  quad.SetTriangles({0, 1, 2, 0, 2, 3});
  const ShapeMesh mesh = FromGameMesh(quad);
  for (int i = 0; i < 4; ++i) {
    // Cross((0,0,1), (1,0,1)) points up: the triangles' own side.
    EXPECT_EQ(mesh.vertices[static_cast<size_t>(i)].normal, Vec3::Up()) << i;
  }
  EXPECT_EQ(mesh.vertices[4].normal, Vec3::Up());  // a vertex no triangle uses still has one
}

TEST(ShapeMeshes, NothingForLooksWithoutAPrimitive) {
  // A kind without a primitive gives an empty index list rather than an error.
  EXPECT_TRUE(BuildShapeMesh(Shape::None).indices.empty());
  EXPECT_TRUE(BuildShapeMesh(Shape::Mesh).indices.empty());
}

}  // namespace
}  // namespace rf
