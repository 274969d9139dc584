// Draws the scene with OpenGL 3.3 core: the level's static board as one merged mesh, every other
// look as instanced primitives, both culled to the view, lit by a sun with soft shadows and a
// sky-and-ground ambient, water see-through on top.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/core/board_mesh.h"
#include "frontend/core/draw_list.h"
#include "frontend/core/shadow_region.h"
#include "frontend/core/view_culling.h"
#include "frontend/gl.h"
#include "platform/scene.h"

namespace rf {

struct RenderStats {
  size_t instances = 0;  // drawn copies of primitives and meshes, after culling
  size_t drawCalls = 0;
  size_t passes = 0;         // render targets drawn into: the shadow map, the scene's, the window's
  size_t triangles = 0;      // sent to the GPU in every pass, the shadow pass included
  float renderScale = 1.0f;  // of the scene, against the framebuffer
  bool shadowDrawn = false;  // some of the shadow map drawn again
  size_t shadowTexels = 0;   // how much of it
};

class GlRenderer {
 public:
  GlRenderer() = default;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  // Needs a current GL context. False with a reason when the shaders do not build.
  bool Init(std::string& error);
  // Init in two steps, for a caller that lets the GPU compile the shaders between them (the
  // page, in frames of their own): the second asks how the compiles went.
  void StartCompiling();
  bool FinishInit(std::string& error);
  // Draws the scene through its main camera into the current framebuffer.
  void Render(const Scene& scene, Vec2 drawableSize, float seconds);
  // The share of the framebuffer's width and height the scene is drawn at (1: all of it); a
  // smaller scene is stretched over the framebuffer.
  void SetRenderScale(float scale);
  const RenderStats& stats() const { return stats_; }

  // Called with each frame's list once the scene is in it: adds what the front end draws over
  // the board.
  std::function<void(DrawList&)> addMarks;

 private:
  // One primitive: its geometry, drawn through two instance sets (opaque and see-through).
  struct Batch {
    GLuint vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    GLuint vao[2] = {0, 0};
    GLuint instances[2] = {0, 0};
    std::vector<DrawInstance> uploaded[2];  // what each instance buffer holds
  };
  // A generated mesh's buffers, kept while it is drawn and uploaded again when it changes.
  struct MeshBuffers {
    std::weak_ptr<const Mesh> source;
    uint64_t version = 0;
    Batch batch;  // its first instance buffer holds the mesh's one instance
    int64_t lastUsed = 0;
    std::vector<Vec3> vertices;                    // as uploaded
    glm::vec3 min{0.0f}, max{0.0f};                // around them
    glm::vec3 changedMin{0.0f}, changedMax{0.0f};  // around the triangles the last change moved
    uint64_t changedFrom = 0;                      // the version before that change
  };
  // A generated mesh as the shadow map holds it.
  struct MeshCaster {
    const Mesh* mesh = nullptr;
    uint64_t version = 0;
    DrawInstance instance;
  };
  void BuildBatch(Batch& batch, const struct ShapeMesh& mesh, GLenum usage);
  void UploadGeometry(Batch& batch, const struct ShapeMesh& mesh, GLenum usage);
  void DeleteBatch(Batch& batch);
  void SyncMeshes();
  void DrawMeshes(bool seeThrough, GLuint materialProgram);
  void UploadInstances(Batch& batch, int set, const DrawInstance* instances, size_t count);
  // Points the bound vertex array's instance attributes at the bound buffer's `firstInstance`.
  void SetInstanceAttributes(size_t firstInstance);
  void DrawFloor();
  void UploadBoard();
  void PickBoardChunks(const Frustum& frustum);
  void DrawBoard(GLuint materialProgram);
  void FitBoundsToView();
  // What the whole shadow map depends on: when it changes, all of the map is drawn again.
  uint64_t ShadowViewSignature(const glm::mat4& lightViewProjection) const;
  // What must be drawn again of a map that holds the same view: where casters moved.
  ShadowRegions ChangedShadowCasters(const glm::mat4& lightViewProjection, float texelWorld,
                                     CasterChanges& changes);
  void RememberShadowCasters();
  void UpdateShadowMap(const SunView& sunView);
  static void NoteMeshChange(MeshBuffers& buffers, const Mesh& mesh);
  void DrawElements(GLsizei indexCount, size_t firstIndex, size_t instanceCount);
  // Draws every list, the box list's first `boxCount` instances only.
  void DrawBatches(const std::array<std::vector<DrawInstance>, kShapeCount>& lists, int set,
                   GLuint materialProgram, size_t boxCount = SIZE_MAX);
  void DrawShadows(const glm::mat4& lightViewProjection, const ShadowRegions& regions);
  // Where each caster falls on the shadow map, for the rectangles to find theirs.
  void FindCasterFootprints(const glm::mat4& lightViewProjection);
  // Draws the casters over the rectangle of the map (a run of each list, the board's chunks).
  void DrawCastersIn(const ShadowRegion& rect, bool everything);
  void DrawLit(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
               float shadowTexelWorld, glm::vec3 sunDirection, glm::vec3 viewDirection,
               float seconds);
  bool SkyHidden(const glm::mat4& viewProjection) const;
  void DrawSky();
  void DrawOverlay(const glm::mat4& viewProjection);
  void EnsureShadowMap();
  // The lit program for the primitive, in use with its material set; returned.
  GLuint UseMaterial(Shape::Kind shape);
  void BeginTarget(GLuint framebuffer, Vec2 targetSize);
  void DrawScene(const Scene& scene, Vec2 drawableSize, Vec2 targetSize, GLuint framebuffer,
                 float seconds);
  void EnsureSceneTarget(GLsizei width, GLsizei height);
  void DeleteSceneTarget();
  void PresentScene(GLuint framebuffer, Vec2 drawableSize);

  std::array<std::array<Batch, kShapeCount>, 3> detailBatches_{};  // fine, coarse, tiny
  std::array<Batch, kShapeCount>* batches_ = &detailBatches_[0];
  DrawList list_;
  FrameDrawCollector collector_;
  BoardCache board_;
  Batch boardBatch_;
  Detail boardDetail_ = Detail::Fine;  // the detail the merged board was built for
  std::vector<std::pair<uint32_t, uint32_t>> boardRanges_;  // first index, count: what shows
  std::vector<uint32_t> shownChunks_;                       // the chunks of those
  glm::vec3 boardOriginMin_{0.0f}, boardOriginMax_{0.0f};   // around the pieces of those
  float boardLowest_ = 0.0f;                                // the lowest of their faces
  size_t shadowBoxes_ = 0;        // the boxes in front of the box list that cast shadows
  uint64_t shadowSignature_ = 0;  // of the view the shadow map holds (0: nothing yet)
  std::array<std::vector<DrawInstance>, kShapeCount> shadowCasters_;  // as the map holds them
  std::vector<MeshCaster> shadowMeshes_;
  std::array<std::vector<ShadowRegion>, kShapeCount> casterFootprints_;  // this frame's
  std::vector<ShadowRegion> chunkFootprints_, meshFootprints_;           // the same order
  GLuint lit_ = 0, litBoxes_ = 0, litBoard_ = 0, litFloor_ = 0, litWater_ = 0, depth_ = 0, sky_ = 0,
         flat_ = 0, present_ = 0;
  float renderScale_ = 1.0f;
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // the smaller scene, when scaled
  GLsizei sceneWidth_ = 0, sceneHeight_ = 0;
  GLuint skyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowMap_ = 0;
  int shadowSize_ = 0;
  std::unordered_map<const Mesh*, MeshBuffers> meshes_;
  int64_t frame_ = 0;
  RenderStats stats_;
  bool ready_ = false;
};

}  // namespace rf
