// Primitive meshes.
#include "frontend/core/shape_meshes.h"
#include "content/shapes.h"

#include <cmath>
#include <numbers>

namespace rf {
namespace {

// Builds unit-size meshes on the CPU. BuildShapeMesh picks a builder by shape, and Pick turns the
// detail level into segment counts. The builders append vertices with outward normals first, then
// name them by index in AddTriangle, which settles the winding from those normals, so builders
// need not track corner order. Coin is the exception that edits vertices afterwards and must
// therefore flip its triangles itself. FromGameMesh takes another path: it copies a generated mesh
// with its triangle order intact and fills in the normals.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Vec3 kSleeperTint{0.62f, 0.47f, 0.36f};  // wood under the steel
// Channels above 1 brighten the object's colour instead of darkening it: a blue of 0.5 becomes
// 0.55.
constexpr Vec3 kSteelTint{1.05f, 1.06f, 1.10f};

int Pick(Detail detail, int fine, int coarse, int tiny) {
  return detail == Detail::Fine ? fine : (detail == Detail::Coarse ? coarse : tiny);
}

// A solid of revolution around local y: rings of (radius, height) from bottom to top, with flat
// caps where a ring closes at the bottom or the top.
void AddLathe(ShapeMesh& mesh, int segments, float radius, float halfHeight, bool caps) {
  // Indices are offset by the vertices already present, so the lathe can be appended to a mesh
  // that isn't empty.
  const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
  // Runs to i == segments inclusive: the last column repeats the first one's place, so the wall
  // closes without wrapping indices. Each column adds its bottom vertex, then its top one, which
  // is why column i starts at first + 2 * i.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 n{std::cos(a), 0.0f, std::sin(a)};
    mesh.AddVertex({n.x * radius, -halfHeight, n.z * radius}, n);
    mesh.AddVertex({n.x * radius, halfHeight, n.z * radius}, n);
  }
  for (int i = 0; i < segments; ++i) {
    const uint32_t a = first + static_cast<uint32_t>(2 * i);
    mesh.AddTriangle(a, a + 2, a + 1);
    mesh.AddTriangle(a + 1, a + 2, a + 3);
  }
  if (!caps)
    return;
  // The caps need vertices of their own: sharing the wall's would give the rim sideways normals
  // and shade the flat ends as if they were round. Each cap is a fan around a centre vertex.
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 n{0.0f, side, 0.0f};
    const uint32_t centre = mesh.AddVertex({0.0f, side * halfHeight, 0.0f}, n);
    const uint32_t ring = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      mesh.AddVertex({std::cos(a) * radius, side * halfHeight, std::sin(a) * radius}, n);
    }
    for (int i = 0; i < segments; ++i) {
      mesh.AddTriangle(centre, ring + static_cast<uint32_t>(i),
                       ring + static_cast<uint32_t>(i + 1));
    }
  }
}

// Lays out rings + 1 rows of segments + 1 vertices from the top pole (polar 0) to the bottom one,
// then joins neighbouring rows. On a unit sphere the normal is also the direction of the point, so
// the position is just the normal times the radius 0.5. Tiny has 2 rings and 4 segments, which
// leaves 8 triangles: an octahedron.
ShapeMesh Sphere(Detail detail) {
  ShapeMesh mesh;
  const int rings = Pick(detail, 9, 5, 2), segments = Pick(detail, 16, 8, 4);
  for (int r = 0; r <= rings; ++r) {
    const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a)};
      mesh.AddVertex(n * 0.5f, n);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // Rows are segments + 1 wide because of the repeated seam column. With 4 segments, r = 1 and
      // s = 2 give a = 7, and b = 12 lies straight below it.
      const uint32_t a = static_cast<uint32_t>(r * (segments + 1) + s);
      const uint32_t b = a + segments + 1;
      // The first and last rows collapse to a single point at the poles. There a and a + 1 (or b
      // and b + 1) coincide, so the triangle using both would have no area and is left out.
      if (r != 0)
        mesh.AddTriangle(a, b, a + 1);
      if (r != rings - 1)
        mesh.AddTriangle(a + 1, b, b + 1);
    }
  }
  return mesh;
}

ShapeMesh Cone(Detail detail) {
  ShapeMesh mesh;
  const int segments = Pick(detail, 24, 8, 4);
  // Side: base ring at x = -0.5 (radius 0.5), tip at x = +0.5; normals lean back toward the base.
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float am = 0.5f * (a0 + a1);
    // The side runs from base to tip by +1 in x and -0.5 in radius. The normal (0.5 in x, 1 in
    // radius) is perpendicular to that: 0.5 * 1 - 1 * 0.5 = 0.
    auto normal = [](float a) { return Normalized(Vec3{0.5f, std::cos(a), std::sin(a)}); };
    const uint32_t p0 =
        mesh.AddVertex({-0.5f, std::cos(a0) * 0.5f, std::sin(a0) * 0.5f}, normal(a0));
    const uint32_t p1 =
        mesh.AddVertex({-0.5f, std::cos(a1) * 0.5f, std::sin(a1) * 0.5f}, normal(a1));
    // The tip has no single normal, so each segment gets its own tip vertex with the normal of the
    // segment's middle angle.
    const uint32_t tip = mesh.AddVertex({0.5f, 0.0f, 0.0f}, normal(am));
    mesh.AddTriangle(p0, p1, tip);
  }
  const Vec3 back{-1.0f, 0.0f, 0.0f};
  const uint32_t centre = mesh.AddVertex({-0.5f, 0.0f, 0.0f}, back);
  const uint32_t ring = static_cast<uint32_t>(mesh.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    mesh.AddVertex({-0.5f, std::cos(a) * 0.5f, std::sin(a) * 0.5f}, back);
  }
  for (int i = 0; i < segments; ++i) {
    mesh.AddTriangle(centre, ring + static_cast<uint32_t>(i), ring + static_cast<uint32_t>(i + 1));
  }
  return mesh;
}

ShapeMesh Coin(Detail detail) {
  ShapeMesh mesh;
  AddLathe(mesh, Pick(detail, 28, 8, 3), 0.5f, 0.5f, true);
  // Stand the disc up: its axis goes from local y to local z.
  for (MeshVertex& v : mesh.vertices) {
    v.position = {v.position.x, v.position.z, v.position.y};
    v.normal = {v.normal.x, v.normal.z, v.normal.y};
  }
  // Swapping two axes mirrors the mesh: turn every triangle back outward.
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  return mesh;
}

ShapeMesh StraightRail(Detail detail) {
  ShapeMesh mesh;
  const Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
  const int sleepers = Pick(detail, kSleepersPerCell, 2, 2);
  for (int i = 0; i < sleepers; ++i) {
    // Centres each sleeper in an equal slice of the cell, so the spacing carries on across cell
    // borders. Five sleepers lie at -0.4, -0.2, 0, 0.2 and 0.4; two at -0.25 and 0.25.
    const float z = -0.5f + (static_cast<float>(i) + 0.5f) / static_cast<float>(sleepers);
    mesh.AddBox({0.0f, -0.25f, z}, u, v, w, {kSleeperLength * 0.5f, 0.25f, kSleeperWidth * 0.5f},
                kSleeperTint);
  }
  for (float side : {-1.0f, 1.0f}) {
    // A rail spans y from -0.3 to 0.5 while the sleepers end at y = 0, so it sinks into them and
    // leaves no gap. It runs the full cell in z to meet the next piece. CurvedRail's bottom and
    // top must match these heights.
    mesh.AddBox({side * kRailGauge * 0.5f, 0.1f, 0.0f}, u, v, w, {kRailWidth * 0.5f, 0.4f, 0.5f},
                kSteelTint);
  }
  return mesh;
}

// Point of the curved track at angle t (0 at the -z side, pi/2 at the +x side), `radius` from
// the cell corner (+0.5, -0.5).
Vec3 ArcPoint(float t, float radius, float y) {
  return {0.5f - std::cos(t) * radius, y, -0.5f + std::sin(t) * radius};
}

ShapeMesh CurvedRail(Detail detail) {
  ShapeMesh mesh;
  const float quarter = 0.5f * kPi;
  // The end sleepers stay far enough from the sides that no corner leaves the cell.
  const int sleepers = Pick(detail, kSleepersPerCell - 1, 2, 2);
  const float first = 0.34f, last = quarter - 0.34f;
  for (int i = 0; i < sleepers; ++i) {
    // Spreads the sleepers evenly with one on each end angle, so there must be at least two: a
    // single one would divide by zero. With four, t is about 0.34, 0.64, 0.93 and 1.23.
    const float t =
        first + (last - first) * static_cast<float>(i) / static_cast<float>(sleepers - 1);
    // Radial points away from the corner and along follows the track; with up they form the
    // perpendicular unit axes AddBox expects. Both must stay in step with ArcPoint's angle
    // convention.
    const Vec3 radial{-std::cos(t), 0.0f, std::sin(t)};
    const Vec3 along{std::sin(t), 0.0f, std::cos(t)};
    mesh.AddBox(ArcPoint(t, 0.5f, -0.25f), radial, {0, 1, 0}, along,
                {kSleeperLength * 0.5f, 0.25f, kSleeperWidth * 0.5f}, kSleeperTint);
  }
  // Each rail is a rectangle swept along the arc: top, inner and outer faces.
  const int steps = Pick(detail, 16, 4, 4);
  const float bottom = -0.3f, top = 0.5f;
  for (float side : {-1.0f, 1.0f}) {
    // The arc's middle has radius 0.5, so the rails run at 0.3 and 0.7 from the corner and meet
    // the straight piece's rails at x = -0.2 and 0.2 on the cell's -z side.
    const float centre = 0.5f + side * kRailGauge * 0.5f;
    const float inner = centre - kRailWidth * 0.5f, outer = centre + kRailWidth * 0.5f;
    for (int k = 0; k < steps; ++k) {
      const float t0 = quarter * static_cast<float>(k) / static_cast<float>(steps);
      const float t1 = quarter * static_cast<float>(k + 1) / static_cast<float>(steps);
      const Vec3 up{0, 1, 0};
      // Top.
      const uint32_t a = mesh.AddVertex(ArcPoint(t0, inner, top), up, kSteelTint);
      const uint32_t b = mesh.AddVertex(ArcPoint(t0, outer, top), up, kSteelTint);
      const uint32_t c = mesh.AddVertex(ArcPoint(t1, outer, top), up, kSteelTint);
      const uint32_t d = mesh.AddVertex(ArcPoint(t1, inner, top), up, kSteelTint);
      mesh.AddTriangle(a, b, c);
      mesh.AddTriangle(a, c, d);
      // Sides, smooth around the arc; the outward radial direction points away from the corner.
      for (float face : {-1.0f, 1.0f}) {
        const float r = face < 0.0f ? inner : outer;
        // The normals belong to the two angles, not to the flat strip, so neighbouring strips
        // agree at their shared edge. The inner face turns them round towards the corner.
        const Vec3 n0 = Vec3{-std::cos(t0), 0.0f, std::sin(t0)} * face;
        const Vec3 n1 = Vec3{-std::cos(t1), 0.0f, std::sin(t1)} * face;
        const uint32_t p = mesh.AddVertex(ArcPoint(t0, r, bottom), n0, kSteelTint);
        const uint32_t q = mesh.AddVertex(ArcPoint(t0, r, top), n0, kSteelTint);
        const uint32_t s = mesh.AddVertex(ArcPoint(t1, r, top), n1, kSteelTint);
        const uint32_t e = mesh.AddVertex(ArcPoint(t1, r, bottom), n1, kSteelTint);
        mesh.AddTriangle(p, q, s);
        mesh.AddTriangle(p, s, e);
      }
    }
  }
  return mesh;
}

}  // namespace

uint32_t ShapeMesh::AddVertex(Vec3 position, Vec3 normal, Vec3 tint) {
  return AddVertex(position, normal, tint, position);
}

uint32_t ShapeMesh::AddVertex(Vec3 position, Vec3 normal, Vec3 tint, Vec3 local) {
  vertices.push_back({position, normal, tint, local});
  return static_cast<uint32_t>(vertices.size() - 1);
}

// Compares the geometric normal of a-b-c with the sum of the three vertex normals and swaps b and
// c when they disagree. The vertices must already exist with their normals set, as the indices
// aren't checked. A triangle without area gives 0 and keeps its order.
void ShapeMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  const MeshVertex& va = vertices[a];
  const MeshVertex& vb = vertices[b];
  const MeshVertex& vc = vertices[c];
  const Vec3 facing = Cross(vb.position - va.position, vc.position - va.position);
  const Vec3 outward = va.normal + vb.normal + vc.normal;
  indices.push_back(a);
  if (Dot(facing, outward) >= 0.0f) {
    indices.push_back(b);
    indices.push_back(c);
  } else {
    indices.push_back(c);
    indices.push_back(b);
  }
}

void ShapeMesh::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Vec3 tint) {
  const uint32_t ia = AddVertex(a, normal, tint);
  const uint32_t ib = AddVertex(b, normal, tint);
  const uint32_t ic = AddVertex(c, normal, tint);
  const uint32_t id = AddVertex(d, normal, tint);
  AddTriangle(ia, ib, ic);
  AddTriangle(ia, ic, id);
}

// Makes six quads with four vertices each, 24 in all, so every face keeps a flat normal and sharp
// edges. The corner order is the same for both sides of an axis; AddTriangle flips whichever side
// would face inward.
void ShapeMesh::AddBox(Vec3 center, Vec3 u, Vec3 v, Vec3 w, Vec3 half, Vec3 tint) {
  const Vec3 axes[3] = {u * half.x, v * half.y, w * half.z};
  for (int axis = 0; axis < 3; ++axis) {
    const Vec3 n = axes[axis];
    // The other two axes follow cyclically and span the face: for axis 2 they are 0 and 1.
    const Vec3 s = axes[(axis + 1) % 3];
    const Vec3 t = axes[(axis + 2) % 3];
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 f = center + n * side;
      AddQuad(f - s - t, f + s - t, f + s + t, f - s + t, Normalized(n * side), tint);
    }
  }
}

ShapeMesh FromGameMesh(const Mesh& source) {
  ShapeMesh mesh;
  const size_t count = source.vertices.size();
  mesh.vertices.reserve(count);
  for (const Vec3& p : source.vertices)
    mesh.vertices.push_back({p, {}, {1.0f, 1.0f, 1.0f}, p});
  // Writing i + 2 < size keeps an empty list from wrapping below zero and drops an incomplete
  // triple at the end.
  for (size_t i = 0; i + 2 < source.triangles.size(); i += 3) {
    const uint32_t a = source.triangles[i], b = source.triangles[i + 1],
                   c = source.triangles[i + 2];
    // Vertices are copied one for one, so source indices stay valid here. Dropping bad ones now
    // lets the normal pass below index without checks.
    if (a >= count || b >= count || c >= count)
      continue;
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  if (source.normals.size() == count) {
    for (size_t i = 0; i < count; ++i)
      mesh.vertices[i].normal = Normalized(source.normals[i]);
  } else {
    // Each triangle adds its area-weighted normal to its corners.
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
      MeshVertex& a = mesh.vertices[mesh.indices[i]];
      MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
      MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
      // The cross product's length is twice the triangle's area, so large triangles weigh more in
      // the shared normal.
      const Vec3 n = Cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
    for (MeshVertex& v : mesh.vertices)
      v.normal = Normalized(v.normal);
  }
  for (MeshVertex& v : mesh.vertices) {
    // A vertex used by no triangle, or whose contributions cancel out, is left with a zero normal
    // and gets straight up instead.
    if (SqrLength(v.normal) == 0.0f)
      v.normal = Vec3::Up();
  }
  return mesh;
}

// Both limits are inclusive: 24 is Fine, 10 is Coarse and 9.9 is Tiny.
Detail DetailForScale(float pixelsPerUnit) {
  if (pixelsPerUnit >= 24.0f)
    return Detail::Fine;
  return pixelsPerUnit >= 10.0f ? Detail::Coarse : Detail::Tiny;
}

ShapeMesh BuildShapeMesh(Shape::Kind shape, Detail detail) {
  ShapeMesh mesh;
  switch (shape) {
    case Shape::Box:
    case Shape::Water:
      mesh.AddBox({}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, kWhite);
      return mesh;
    case Shape::Sphere:
      return Sphere(detail);
    case Shape::Cylinder:
      AddLathe(mesh, Pick(detail, 28, 8, 4), 0.5f, 0.5f, true);
      return mesh;
    case Shape::Cone:
      return Cone(detail);
    case Shape::Coin:
      return Coin(detail);
    case Shape::StraightRail:
      return StraightRail(detail);
    case Shape::CurvedRail:
      return CurvedRail(detail);
    case Shape::None:
    case Shape::Mesh:
      return mesh;
  }
  return mesh;
}

}  // namespace rf
