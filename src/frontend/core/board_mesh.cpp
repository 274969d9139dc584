// Merging the board's pieces.
#include "frontend/core/board_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace rf {
namespace {

constexpr float kTouching = 0.005f;  // faces closer than this touch

struct PieceBox {
  glm::vec3 centre, half, origin, color;
  int column = 0, row = 0;  // the cell under the centre: x and z rounded
};

PieceBox ToBox(const DrawInstance& piece, Detail detail) {
  PieceBox box;
  box.origin = glm::vec3(piece.model[3]);
  box.centre = box.origin;
  box.half = 0.5f * glm::vec3(glm::length(glm::vec3(piece.model[0])),
                              glm::length(glm::vec3(piece.model[1])),
                              glm::length(glm::vec3(piece.model[2])));
  if (detail != Detail::Fine) {
    for (int axis : {0, 2}) {
      if (box.half[axis] > 0.45f && box.half[axis] < 0.52f)
        box.half[axis] = 0.5f;
    }
  }
  box.color = glm::vec3(piece.color);
  box.column = static_cast<int>(std::lround(box.centre.x));
  box.row = static_cast<int>(std::lround(box.centre.z));
  return box;
}

// The boxes standing over each cell of the board's rectangle, as linked lists.
class CellIndex {
 public:
  explicit CellIndex(const std::vector<PieceBox>& boxes) : boxes_(boxes) {
    for (const PieceBox& b : boxes) {
      minColumn_ = std::min(minColumn_, b.column);
      minRow_ = std::min(minRow_, b.row);
      maxColumn_ = std::max(maxColumn_, b.column);
      maxRow_ = std::max(maxRow_, b.row);
    }
    if (boxes.empty())
      return;
    width_ = maxColumn_ - minColumn_ + 1;
    first_.assign(static_cast<size_t>(width_) * static_cast<size_t>(maxRow_ - minRow_ + 1), -1);
    next_.assign(boxes.size(), -1);
    for (size_t i = 0; i < boxes.size(); ++i) {
      int& head = first_[Slot(boxes[i].column, boxes[i].row)];
      next_[i] = head;
      head = static_cast<int>(i);
    }
  }

  template <class Visit>
  void ForEachIn(int column, int row, Visit visit) const {
    if (column < minColumn_ || column > maxColumn_ || row < minRow_ || row > maxRow_)
      return;
    for (int i = first_[Slot(column, row)]; i >= 0; i = next_[static_cast<size_t>(i)])
      visit(boxes_[static_cast<size_t>(i)]);
  }

 private:
  size_t Slot(int column, int row) const {
    return static_cast<size_t>(row - minRow_) * static_cast<size_t>(width_) +
           static_cast<size_t>(column - minColumn_);
  }

  const std::vector<PieceBox>& boxes_;
  int minColumn_ = 1 << 30, minRow_ = 1 << 30, maxColumn_ = -(1 << 30), maxRow_ = -(1 << 30);
  int width_ = 0;
  std::vector<int> first_, next_;
};

// One side of a box: its outward axis (0 = x, 2 = z) and direction.
struct Side {
  int axis;
  float sign;
};
constexpr Side kSides[4] = {{0, 1.0f}, {0, -1.0f}, {2, 1.0f}, {2, -1.0f}};

// The height from which the side shows: the top of the neighbours that touch it from the ground
// up across its whole width (its bottom when none does).
float VisibleFrom(const PieceBox& box, Side side, const CellIndex& cells) {
  const int across = 2 - side.axis;
  const float face = box.centre[side.axis] + side.sign * box.half[side.axis];
  float from = box.centre.y - box.half.y;
  const int column = box.column + (side.axis == 0 ? static_cast<int>(side.sign) : 0);
  const int row = box.row + (side.axis == 2 ? static_cast<int>(side.sign) : 0);
  cells.ForEachIn(column, row, [&](const PieceBox& other) {
    const float otherFace = other.centre[side.axis] - side.sign * other.half[side.axis];
    const bool touches = std::abs(otherFace - face) <= kTouching;
    const bool spans = other.centre[across] - other.half[across] <=
                           box.centre[across] - box.half[across] + kTouching &&
                       other.centre[across] + other.half[across] >=
                           box.centre[across] + box.half[across] - kTouching;
    const bool fromBelow = other.centre.y - other.half.y <= from + kTouching;
    if (touches && spans && fromBelow)
      from = std::max(from, other.centre.y + other.half.y);
  });
  return from;
}

Vec3 ToVec3(glm::vec3 v) {
  return {v.x, v.y, v.z};
}

int FloorDiv(int value, int by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

using ChunkKey = std::pair<int, int>;  // chunk row and column

ChunkKey ChunkOf(const PieceBox& box) {
  return {FloorDiv(box.row, kBoardChunkCells), FloorDiv(box.column, kBoardChunkCells)};
}

// One face of a piece, or of a row of like pieces side by side: a rectangle across `axis`
// (0, 1, 2 for x, y, z) at `plane`, facing `sign`, spanning [from, to] along `run` and
// [low, high] along `other`. Its unit-cube coordinates are those of its first piece.
struct Face {
  ChunkKey chunk;
  int axis = 0, run = 0, other = 0;
  float sign = 1.0f, plane = 0.0f;
  float low = 0.0f, high = 0.0f;
  float from = 0.0f, to = 0.0f;
  glm::vec3 color{0.0f};
  glm::vec3 centre{0.0f}, half{0.0f};
  size_t order = 0;  // made after this many others

  // Faces with equal keys are alike: in one chunk and plane, the same colour and height.
  auto Key() const {
    return std::tuple(chunk, axis, sign, plane, low, high, color.r, color.g, color.b, centre.y,
                      half.y);
  }
};

Face MakeFace(const PieceBox& box, int axis, float sign) {
  Face face;
  face.chunk = ChunkOf(box);
  face.axis = axis;
  face.sign = sign;
  face.plane = box.centre[axis] + sign * box.half[axis];
  face.color = box.color;
  face.centre = box.centre;
  face.half = box.half;
  // Tops run along z; sides run along their face, with height across.
  face.run = axis == 2 ? 0 : 2;
  face.other = axis == 1 ? 0 : 1;
  face.from = box.centre[face.run] - box.half[face.run];
  face.to = box.centre[face.run] + box.half[face.run];
  face.low = box.centre[face.other] - box.half[face.other];
  face.high = box.centre[face.other] + box.half[face.other];
  return face;
}

// The top of every piece and the parts of its sides that no neighbour covers.
std::vector<Face> VisibleFaces(const std::vector<PieceBox>& boxes) {
  const CellIndex cells(boxes);
  std::vector<Face> faces;
  faces.reserve(boxes.size() * 3);
  for (const PieceBox& box : boxes) {
    faces.push_back(MakeFace(box, 1, 1.0f));
    for (Side side : kSides) {
      const float from = VisibleFrom(box, side, cells);
      if (from >= box.centre.y + box.half.y - kTouching)
        continue;
      Face face = MakeFace(box, side.axis, side.sign);
      face.low = from;
      faces.push_back(face);
    }
  }
  for (size_t i = 0; i < faces.size(); ++i)
    faces[i].order = i;
  return faces;
}

// Like faces that meet end to end along their run become one.
void MergeRuns(std::vector<Face>& faces) {
  std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
    return std::tuple(a.Key(), a.from, a.order) < std::tuple(b.Key(), b.from, b.order);
  });
  size_t kept = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (kept > 0 && faces[kept - 1].Key() == faces[i].Key() &&
        std::abs(faces[kept - 1].to - faces[i].from) <= kTouching) {
      faces[kept - 1].to = faces[i].to;
      continue;
    }
    faces[kept++] = faces[i];
  }
  faces.resize(kept);
}

void AddFace(ShapeMesh& mesh, const Face& face) {
  glm::vec3 normal(0.0f);
  normal[face.axis] = face.sign;
  const float corners[4][2] = {
      {face.from, face.low}, {face.to, face.low}, {face.to, face.high}, {face.from, face.high}};
  uint32_t at[4];
  for (int i = 0; i < 4; ++i) {
    glm::vec3 p(0.0f);
    p[face.axis] = face.plane;
    p[face.run] = corners[i][0];
    p[face.other] = corners[i][1];
    const glm::vec3 local = (p - face.centre) / (2.0f * face.half);
    at[i] = mesh.AddVertex(ToVec3(p), ToVec3(normal), ToVec3(face.color), ToVec3(local));
  }
  mesh.AddTriangle(at[0], at[1], at[2]);
  mesh.AddTriangle(at[0], at[2], at[3]);
}

void Grow(glm::vec3& min, glm::vec3& max, glm::vec3 point) {
  min = glm::min(min, point);
  max = glm::max(max, point);
}

}  // namespace

void BuildBoardMesh(const std::vector<DrawInstance>& pieces, Detail detail, BoardMesh& out) {
  out.mesh.vertices.clear();
  out.mesh.indices.clear();
  out.chunks.clear();
  std::vector<PieceBox> boxes;
  boxes.reserve(pieces.size());
  for (const DrawInstance& piece : pieces)
    boxes.push_back(ToBox(piece, detail));
  std::vector<Face> faces = VisibleFaces(boxes);
  if (detail == Detail::Fine) {
    // In the order the faces were made within each chunk (std::sort with the order as the tie
    // break: a stable sort would ask for a buffer of its own).
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
      return std::pair(a.chunk, a.order) < std::pair(b.chunk, b.order);
    });
  } else {
    MergeRuns(faces);
  }
  // Every face is a quad: sized at once, a big board's mesh is not copied as it grows.
  out.mesh.vertices.reserve(faces.size() * 4);
  out.mesh.indices.reserve(faces.size() * 6);
  std::vector<ChunkKey> keys;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (keys.empty() || keys.back() != faces[i].chunk) {
      keys.push_back(faces[i].chunk);
      BoardChunk chunk;
      chunk.firstIndex = static_cast<uint32_t>(out.mesh.indices.size());
      chunk.min = chunk.originMin = glm::vec3(1e30f);
      chunk.max = chunk.originMax = glm::vec3(-1e30f);
      out.chunks.push_back(chunk);
    }
    BoardChunk& chunk = out.chunks.back();
    AddFace(out.mesh, faces[i]);
    chunk.indexCount = static_cast<uint32_t>(out.mesh.indices.size()) - chunk.firstIndex;
    for (size_t v = out.mesh.vertices.size() - 4; v < out.mesh.vertices.size(); ++v) {
      const Vec3 p = out.mesh.vertices[v].position;
      Grow(chunk.min, chunk.max, {p.x, p.y, p.z});
    }
  }
  for (const PieceBox& box : boxes) {
    const auto at = std::lower_bound(keys.begin(), keys.end(), ChunkOf(box));
    BoardChunk& chunk = out.chunks[static_cast<size_t>(at - keys.begin())];
    Grow(chunk.originMin, chunk.originMax, box.origin);
  }
}

bool BoardCache::Update(const std::vector<DrawInstance>& pieces, Detail detail) {
  uint64_t signature = 1469598103934665603ull ^ static_cast<uint64_t>(detail);
  for (const DrawInstance& piece : pieces) {
    uint64_t words[sizeof(DrawInstance) / sizeof(uint64_t)];
    std::memcpy(words, &piece, sizeof words);
    for (uint64_t word : words)
      signature = (signature ^ word) * 1099511628211ull;
  }
  if (builds_ > 0 && signature == signature_)
    return false;
  signature_ = signature;
  BuildBoardMesh(pieces, detail, mesh_);
  ++builds_;
  return true;
}

void BoardCache::ReleaseGeometry() {
  std::vector<MeshVertex>().swap(mesh_.mesh.vertices);
  std::vector<uint32_t>().swap(mesh_.mesh.indices);
}

}  // namespace rf
