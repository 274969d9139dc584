// The primitives the renderer draws, built once on the CPU in the game's own frame (left-handed,
// y up): each fits the unit cube around its origin and is stretched by the object's look size.
#pragma once

#include <cstdint>
#include <vector>

#include "content/shapes.h"
#include "platform/mesh.h"
#include "platform/scene.h"

namespace rf {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit, outward
  Vec3 tint;    // multiplies the object's colour (rails and sleepers share one look)
  Vec3 local;   // where on its box the vertex lies (-0.5 to 0.5): the bevels are drawn from it
};

// Triangles are wound so that Cross(b - a, c - a) points out of the surface.
struct ShapeMesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;

  // Appends a triangle, ordering it by the vertices' normals.
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  uint32_t AddVertex(Vec3 position, Vec3 normal, Vec3 tint = {1.0f, 1.0f, 1.0f});
  // A vertex of a box placed somewhere in a larger mesh: `local` is its place on that box.
  uint32_t AddVertex(Vec3 position, Vec3 normal, Vec3 tint, Vec3 local);
  // A flat quad a-b-c-d (in order around its edge) facing `normal`.
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec3 tint = {1.0f, 1.0f, 1.0f});
  // A box around `center` with unit axes u, v, w and half extents `half` along them.
  void AddBox(Vec3 center, Vec3 u, Vec3 v, Vec3 w, Vec3 half, Vec3 tint = {1.0f, 1.0f, 1.0f});
};

// Unit-size primitives:
// - Box: the unit cube. Water: a unit slab (the look's size makes it flat).
// - Sphere: diameter 1. Cylinder: diameter 1, height 1, axis local y.
// - Cone: axis local x, base (diameter 1) at x = -0.5, tip at x = +0.5.
// - Coin: a disc of diameter 1 in the local x-y plane, thickness 1 along z.
// - StraightRail: two rails along local z across the cell with five sleepers under them.
// - CurvedRail: the rail pair on a quarter circle around the cell corner (+0.5, -0.5), joining
//   the centre of the cell's -z side to the centre of its +x side.
// Shape::None and Shape::Mesh have no primitive (empty mesh).
// Coarse meshes serve boards seen from far away, where a cell is a few pixels wide, and tiny ones
// boards where it is less than ten: a coin there is a dot of three pixels.
enum class Detail { Fine, Coarse, Tiny };
ShapeMesh BuildShapeMesh(Shape::Kind shape, Detail detail = Detail::Fine);

// The detail worth drawing when one world unit covers this many pixels on screen.
Detail DetailForScale(float pixelsPerUnit);

// A generated mesh in the renderer's layout. Normals come from the mesh when it has one per
// vertex, else from the triangles around each vertex; triangles naming a missing vertex are
// left out. The triangles keep their order: generated meshes are drawn from both sides.
ShapeMesh FromGameMesh(const Mesh& mesh);

// Rail layout shared by the straight and the curved piece (cell units).
inline constexpr float kRailGauge = 0.4f;  // distance between the two rails' centres
inline constexpr float kRailWidth = 0.07f;
inline constexpr float kSleeperLength = 0.68f;  // across the track
inline constexpr float kSleeperWidth = 0.11f;   // along the track
inline constexpr int kSleepersPerCell = 5;

}  // namespace rf
