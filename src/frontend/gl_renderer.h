// Draws the scene with OpenGL 3.3 core: every look as instanced primitives, lit by a sun with
// soft shadows and a sky-and-ground ambient, water see-through on top.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "frontend/core/draw_list.h"
#include "frontend/gl.h"
#include "platform/scene.h"

namespace rf {

struct RenderStats {
  size_t instances = 0;
  size_t drawCalls = 0;
};

class GlRenderer {
 public:
  GlRenderer() = default;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  // Needs a current GL context. False with a reason when the shaders do not build.
  bool Init(std::string& error);
  // Draws the scene through its main camera into the current framebuffer.
  void Render(const Scene& scene, Vec2 drawableSize, float seconds);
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
  };
  // A generated mesh's buffers, kept while it is drawn and uploaded again when it changes.
  struct MeshBuffers {
    std::weak_ptr<const Mesh> source;
    uint64_t version = 0;
    Batch batch;
    int64_t lastUsed = 0;
  };
  void BuildBatch(Batch& batch, const struct ShapeMesh& mesh, GLenum usage);
  void UploadGeometry(Batch& batch, const struct ShapeMesh& mesh, GLenum usage);
  void DeleteBatch(Batch& batch);
  void SyncMeshes();
  void DrawMeshes(bool seeThrough, GLuint materialProgram);
  void UploadInstances(Batch& batch, int set, const std::vector<DrawInstance>& list);
  void DrawBatches(const std::array<std::vector<DrawInstance>, kShapeCount>& lists, int set,
                   GLuint materialProgram);
  void DrawShadows(const glm::mat4& lightViewProjection);
  void DrawLit(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
               glm::vec3 sunDirection, glm::vec3 viewDirection, float seconds);
  void DrawSky();
  void DrawOverlay(const glm::mat4& viewProjection);
  void EnsureShadowMap();

  std::array<std::array<Batch, kShapeCount>, 2> detailBatches_{};  // fine, coarse
  std::array<Batch, kShapeCount>* batches_ = &detailBatches_[0];
  DrawList list_;
  GLuint lit_ = 0, depth_ = 0, sky_ = 0, flat_ = 0;
  GLuint skyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowMap_ = 0;
  int shadowSize_ = 0;
  std::unordered_map<const Mesh*, MeshBuffers> meshes_;
  int64_t frame_ = 0;
  RenderStats stats_;
  bool ready_ = false;
};

}  // namespace rf
