// Gathering the frame's draws.
#include "frontend/core/draw_list.h"
#include "content/shapes.h"

#include "frontend/core/view_culling.h"
#include "frontend/core/view_math.h"

#include <cmath>

namespace rf {

void DrawList::Clear() {
  for (auto& list : opaque)
    list.clear();
  for (auto& list : translucent)
    list.clear();
  for (auto& list : overlay)
    list.clear();
  meshes.clear();
  board.clear();
  min = glm::vec3(1e30f);
  max = glm::vec3(-1e30f);
}

size_t DrawList::instanceCount() const {
  size_t n = meshes.size() + board.size();
  for (const auto& list : opaque)
    n += list.size();
  for (const auto& list : translucent)
    n += list.size();
  for (const auto& list : overlay)
    n += list.size();
  return n;
}

namespace {

// The level builder puts the finish piece where the first cell walked, (0, 0), would have its
// border wall, and nothing stands there. The wall beside it, (0, 1), is drawn a second time one
// cell over so the board's rim stays closed; the scene itself is left as the builder made it.
bool IsWallBesideCorner(const GameObject& object) {
  if (!object.CompareTag("Wall Block"))
    return false;
  const Vec3 at = object.transform().position();
  return std::abs(at.x) < 0.25f && std::abs(at.z - 1.0f) < 0.25f;
}

DrawInstance ShiftedToCorner(const DrawInstance& wall) {
  DrawInstance corner = wall;
  corner.model[3].z -= 1.0f;
  return corner;
}

// A ground cell the chain has passed over is tagged as rail; it stays where it is.
bool IsBoardPieceTag(const GameObject& object) {
  for (const char* tag :
       {"Generated Ground", "Generated Block", "Wall Block", "Start Pos", "Finish Pos", "Rail"}) {
    if (object.CompareTag(tag))
      return true;
  }
  return false;
}

bool IsUnrotated(const glm::mat4& model) {
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      if (row != column && std::abs(model[column][row]) > 1e-5f)
        return false;
    }
  }
  return true;
}

bool IsBoardPiece(const GameObject& object, const DrawInstance& instance) {
  return object.isStatic && object.appearance().shape == Shape::Box && instance.color.a >= 1.0f &&
         IsBoardPieceTag(object) && IsUnrotated(instance.model);
}

// Whether the object is drawn this frame at all.
bool Drawn(const GameObject& object) {
  return object.appearance().shape != Shape::None && object.activeInHierarchy();
}

DrawInstance InstanceOf(const GameObject& object) {
  const Appearance& look = object.appearance();
  return {LookMatrix(object), {look.color.r, look.color.g, look.color.b, look.color.a}};
}

void Grow(DrawList& out, const DrawInstance& instance) {
  const glm::vec3 origin(instance.model[3]);
  out.min = glm::min(out.min, origin);
  out.max = glm::max(out.max, origin);
}

// Adds a drawn object's instance to `list`, with the wall beside the finish's corner twice.
void AddTo(std::vector<DrawInstance>& list, const GameObject& object, const DrawInstance& instance,
           DrawList& out) {
  list.push_back(instance);
  if (IsWallBesideCorner(object)) {
    list.push_back(ShiftedToCorner(instance));
    out.min = glm::min(out.min, glm::vec3(list.back().model[3]));
  }
}

// One drawn object into `out`: the board's pieces into `board` when `boardApart`.
void CollectOne(const GameObject& object, DrawList& out, bool boardApart) {
  const Appearance& look = object.appearance();
  std::shared_ptr<const Mesh> mesh;
  if (look.shape == Shape::Mesh) {
    const MeshFilter* filter = object.GetBehaviour<MeshFilter>();
    if (filter == nullptr || filter->mesh == nullptr || filter->mesh->triangles.empty())
      return;
    mesh = filter->mesh;
  }
  const bool seeThrough = look.shape == Shape::Water || look.color.a < 1.0f;
  const DrawInstance instance = InstanceOf(object);
  Grow(out, instance);
  if (mesh != nullptr) {
    out.meshes.push_back({std::move(mesh), instance, seeThrough});
    return;
  }
  const size_t shape = static_cast<size_t>(look.shape);
  AddTo(boardApart && IsBoardPiece(object, instance)
            ? out.board
            : (seeThrough ? out.translucent : out.opaque)[shape],
        object, instance, out);
}

void Collect(const Scene& scene, DrawList& out, bool boardApart) {
  out.Clear();
  scene.ForEachObject([&](const GameObject& object) {
    if (Drawn(object))
      CollectOne(object, out, boardApart);
  });
}

}  // namespace

void CollectDrawList(const Scene& scene, DrawList& out) {
  Collect(scene, out, false);
}

void CollectFrameDraws(const Scene& scene, DrawList& out) {
  Collect(scene, out, true);
}

bool FrameDrawCollector::Collect(const Scene& scene, DrawList& out) {
  return Collect(scene, out, nullptr, 0.0f);
}

bool FrameDrawCollector::Collect(const Scene& scene, DrawList& out, const Frustum& view,
                                 float margin) {
  return Collect(scene, out, &view, margin);
}

bool FrameDrawCollector::Collect(const Scene& scene, DrawList& out, const Frustum* view,
                                 float margin) {
  const bool gather = scene.uniqueId() != sceneId_ || scene.contentVersion() != version_;
  if (gather)
    Gather(scene);
  out.Clear();
  out.min = boardMin_;
  out.max = boardMax_;
  for (const Other& other : others_) {
    if (view == nullptr || other.reach < 0.0f ||
        SphereMayShow(*view, other.centre, other.reach, margin))
      CollectOne(*other.object, out, false);
  }
  return gather;
}

namespace {

// How far from the object's own position its draw may reach, however it turns: the look's
// offset from it and the half diagonal of the look's box, as CullInstances measures it, with a
// little to spare for the rounding of another rotation.
float ReachOf(glm::vec3 at, const DrawInstance& instance) {
  const glm::mat4& m = instance.model;
  const float offset = glm::length(glm::vec3(m[3]) - at);
  const float half = 0.5f * (glm::length(glm::vec3(m[0])) + glm::length(glm::vec3(m[1])) +
                             glm::length(glm::vec3(m[2])));
  return (offset + half) * 1.001f + 1e-3f;
}

}  // namespace

void FrameDrawCollector::Gather(const Scene& scene) {
  sceneId_ = scene.uniqueId();
  version_ = scene.contentVersion();
  board_.clear();
  others_.clear();
  DrawList pieces;  // only its bounds and its board list are filled
  scene.ForEachObject([&](const GameObject& object) {
    if (!Drawn(object))
      return;
    if (object.appearance().shape == Shape::Mesh) {
      others_.push_back({&object, {}, -1.0f});  // generated meshes are never culled
      return;
    }
    const DrawInstance instance = InstanceOf(object);
    if (IsBoardPiece(object, instance)) {
      Grow(pieces, instance);
      AddTo(board_, object, instance, pieces);
    } else if (object.isStatic && !IsWallBesideCorner(object)) {
      const Vec3 at = object.transform().position();
      const glm::vec3 centre(at.x, at.y, at.z);
      others_.push_back({&object, centre, ReachOf(centre, instance)});
    } else {
      others_.push_back({&object, {}, -1.0f});
    }
  });
  boardMin_ = pieces.min;
  boardMax_ = pieces.max;
}

}  // namespace rf
