// The scene renderer.
#include "frontend/gl_renderer.h"
#include "content/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "frontend/core/shape_meshes.h"
#include "frontend/core/view_math.h"
#include "platform/camera.h"

namespace rf {
namespace {

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aTint;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
invariant gl_Position;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec3 vOrigin;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vLocal = aPosition;
  vLocalNormal = aNormal;
  vOrigin = model[3].xyz;
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // Rotation x scale: the inverse transpose is the rotation x the inverse scale.
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(scale2, vec3(1e-10)));
  vWorld = world.xyz;
  vColor = vec4(aColor.rgb * aTint, aColor.a);
  vLight = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in vec3 vOrigin;
uniform float uTiles;  // boxes: bevelled edges and a slightly different shade per cell
uniform vec3 uSunDirection;   // toward the sun
uniform vec3 uViewDirection;  // toward the viewer
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform float uSpecular;
uniform float uShininess;
uniform float uWaves;
uniform float uTwoSided;
uniform float uTime;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 fragColor;

float SunLight(vec3 n) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - max(dot(n, uSunDirection), 0.0);
  float bias = 0.0006 + 0.0025 * slope;
  // Four bilinear taps: a soft 4 x 4 texel edge for the price of four lookups.
  float lit = 0.0;
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * uShadowTexel, p.z - bias));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.75, -0.75) * uShadowTexel, p.z - bias));
  lit += texture(uShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * uShadowTexel, p.z - bias));
  lit += texture(uShadowMap, vec3(p.xy + vec2(0.75, 0.75) * uShadowTexel, p.z - bias));
  return lit * 0.25;
}

void main() {
  vec3 n = normalize(vNormal);
  if (uTwoSided > 0.5) {
    if (dot(n, uViewDirection) < 0.0) n = -n;  // light the side that shows
  } else if (!gl_FrontFacing) {
    n = -n;
  }
  vec3 base = vColor.rgb;
  if (uTiles > 0.0) {
    vec3 a = abs(vLocal) * 2.0;  // 0 at the centre of the box, 1 on its faces
    vec3 f = abs(vLocalNormal);
    float edge = f.y > 0.5 ? max(a.x, a.z) : (f.x > 0.5 ? max(a.y, a.z) : max(a.x, a.y));
    base *= 1.0 - 0.12 * smoothstep(0.84, 1.0, edge);
    float cell = fract(sin(dot(floor(vOrigin.xz + 0.5), vec2(12.9898, 78.233))) * 43758.5453);
    base *= 0.955 + 0.09 * cell;
  }
  if (uWaves > 0.0) {
    float w = sin(vWorld.x * 5.0 + uTime * 2.2) * sin(vWorld.z * 4.0 - uTime * 1.7);
    base *= 1.0 + 0.08 * w;
    n = normalize(n + vec3(0.12 * w, 0.0, 0.1 * w));
  }
  float sun = max(dot(n, uSunDirection), 0.0) * SunLight(n);
  vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  // Walls darken toward the floor they stand on.
  float contact = mix(0.80, 1.0, clamp((vWorld.y - 0.5) / 0.6 + abs(n.y), 0.0, 1.0));
  vec3 h = normalize(uSunDirection + uViewDirection);
  float highlight = pow(max(dot(n, h), 0.0), uShininess) * uSpecular * step(0.001, sun);
  vec3 color = base * (ambient * contact + uSunColor * sun) + uSunColor * highlight;
  fragColor = vec4(color, vColor.a);
}
)";

constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
invariant gl_Position;  // the depth pre-pass must land on exactly the lit pass's depths
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
}
)";

constexpr const char* kDepthFragment = R"(
void main() {}
)";

constexpr const char* kSkyVertex = R"(
out float vHeight;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in float vHeight;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// The overlay's marks: their own colour, unlit, over whatever is below.
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vColor = aColor;
  gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// The look of the world around the board.
constexpr glm::vec3 kSunColor{0.78f, 0.74f, 0.66f};
constexpr glm::vec3 kSkyAmbient{0.46f, 0.50f, 0.58f};
constexpr glm::vec3 kGroundAmbient{0.30f, 0.27f, 0.25f};
constexpr glm::vec3 kSkyTop{0.52f, 0.74f, 0.90f};
constexpr glm::vec3 kSkyBottom{0.94f, 0.91f, 0.82f};
constexpr int kShadowMapSize = 1024;

GLuint Compile(GLenum type, const char* body, std::string& error) {
  const char* sources[2] = {kShaderHeader, body};
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (vs == 0)
    return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("program: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLint Uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

void SetVec3(GLuint program, const char* name, glm::vec3 v) {
  glUniform3fv(Uniform(program, name), 1, glm::value_ptr(v));
}

const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// How shiny each primitive is: steel and water catch the sun.
void SetMaterial(GLuint program, Shape::Kind shape) {
  float specular = 0.08f, shininess = 16.0f, waves = 0.0f;
  switch (shape) {
    case Shape::StraightRail:
    case Shape::CurvedRail:
      specular = 0.45f;
      shininess = 40.0f;
      break;
    case Shape::Water:
      specular = 0.8f;
      shininess = 60.0f;
      waves = 1.0f;
      break;
    case Shape::Coin:
      specular = 0.9f;
      shininess = 30.0f;
      break;
    case Shape::Cone:
    case Shape::Sphere:
      specular = 0.3f;
      shininess = 24.0f;
      break;
    default:
      break;
  }
  glUniform1f(Uniform(program, "uSpecular"), specular);
  glUniform1f(Uniform(program, "uShininess"), shininess);
  glUniform1f(Uniform(program, "uWaves"), waves);
  glUniform1f(Uniform(program, "uTiles"), shape == Shape::Box ? 1.0f : 0.0f);
}

}  // namespace

GlRenderer::~GlRenderer() {
  if (!ready_)
    return;
  for (auto& batches : detailBatches_) {
    for (Batch& b : batches)
      DeleteBatch(b);
  }
  for (auto& [mesh, buffers] : meshes_)
    DeleteBatch(buffers.batch);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowMap_);
  glDeleteProgram(lit_);
  glDeleteProgram(depth_);
  glDeleteProgram(sky_);
  glDeleteProgram(flat_);
}

bool GlRenderer::Init(std::string& error) {
  lit_ = Link(kLitVertex, kLitFragment, error);
  depth_ = lit_ ? Link(kDepthVertex, kDepthFragment, error) : 0;
  sky_ = depth_ ? Link(kSkyVertex, kSkyFragment, error) : 0;
  flat_ = sky_ ? Link(kFlatVertex, kFlatFragment, error) : 0;
  if (flat_ == 0)
    return false;
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const Shape::Kind primitive = static_cast<Shape::Kind>(shape);
    BuildBatch(detailBatches_[0][shape], BuildShapeMesh(primitive, Detail::Fine), GL_STATIC_DRAW);
    BuildBatch(detailBatches_[1][shape], BuildShapeMesh(primitive, Detail::Coarse), GL_STATIC_DRAW);
  }
  glGenVertexArrays(1, &skyVao_);
  EnsureShadowMap();
  ready_ = true;
  return true;
}

void GlRenderer::BuildBatch(Batch& batch, const ShapeMesh& mesh, GLenum usage) {
  glGenBuffers(1, &batch.vertices);
  glGenBuffers(1, &batch.indices);
  glGenVertexArrays(2, batch.vao);
  glGenBuffers(2, batch.instances);
  for (int set = 0; set < 2; ++set) {
    glBindVertexArray(batch.vao[set]);
    glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          Offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          Offset(offsetof(MeshVertex, tint)));
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances[set]);
    for (GLuint column = 0; column < 4; ++column) {
      glEnableVertexAttribArray(3 + column);
      glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                            Offset(offsetof(DrawInstance, model) + column * sizeof(glm::vec4)));
      glVertexAttribDivisor(3 + column, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          Offset(offsetof(DrawInstance, color)));
    glVertexAttribDivisor(7, 1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indices);
  }
  glBindVertexArray(0);
  UploadGeometry(batch, mesh, usage);
}

void GlRenderer::UploadGeometry(Batch& batch, const ShapeMesh& mesh, GLenum usage) {
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, batch.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), usage);
  // The element buffer belongs to the vertex arrays: bind it through one of them.
  glBindVertexArray(batch.vao[0]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               usage);
  glBindVertexArray(0);
  batch.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

void GlRenderer::DeleteBatch(Batch& batch) {
  glDeleteBuffers(1, &batch.vertices);
  glDeleteBuffers(1, &batch.indices);
  glDeleteBuffers(2, batch.instances);
  glDeleteVertexArrays(2, batch.vao);
  batch = {};
}

void GlRenderer::SyncMeshes() {
  ++frame_;
  for (const MeshDraw& draw : list_.meshes) {
    MeshBuffers& buffers = meshes_[draw.mesh.get()];
    const bool fresh = buffers.batch.vao[0] == 0;
    // A different mesh at the same address, or a changed one: upload it again.
    const bool replaced = buffers.source.lock() != draw.mesh;
    if (fresh || replaced || buffers.version != draw.mesh->version) {
      const ShapeMesh geometry = FromGameMesh(*draw.mesh);
      const GLenum usage = draw.mesh->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
      if (fresh) {
        BuildBatch(buffers.batch, geometry, usage);
      } else {
        UploadGeometry(buffers.batch, geometry, usage);
      }
      buffers.source = draw.mesh;
      buffers.version = draw.mesh->version;
    }
    buffers.lastUsed = frame_;
  }
  // Meshes no longer drawn give their buffers back.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.lastUsed != frame_) {
      DeleteBatch(it->second.batch);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::DrawMeshes(bool seeThrough, GLuint materialProgram) {
  if (materialProgram != 0) {
    glUniform1f(Uniform(materialProgram, "uSpecular"), 0.05f);
    glUniform1f(Uniform(materialProgram, "uShininess"), 8.0f);
    glUniform1f(Uniform(materialProgram, "uWaves"), 0.0f);
    glUniform1f(Uniform(materialProgram, "uTiles"), 0.0f);
    glUniform1f(Uniform(materialProgram, "uTwoSided"), 1.0f);
  }
  // Generated meshes may be wound either way: both sides are drawn.
  GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  for (const MeshDraw& draw : list_.meshes) {
    if (draw.seeThrough != seeThrough)
      continue;
    Batch& batch = meshes_[draw.mesh.get()].batch;
    if (batch.indexCount == 0)
      continue;
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(DrawInstance), &draw.instance, GL_STREAM_DRAW);
    glBindVertexArray(batch.vao[0]);
    glDrawElementsInstanced(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    ++stats_.drawCalls;
  }
  if (culling)
    glEnable(GL_CULL_FACE);
  if (materialProgram != 0)
    glUniform1f(Uniform(materialProgram, "uTwoSided"), 0.0f);
}

void GlRenderer::UploadInstances(Batch& batch, int set, const std::vector<DrawInstance>& list) {
  glBindBuffer(GL_ARRAY_BUFFER, batch.instances[set]);
  // A fresh store each frame: the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(DrawInstance)),
               list.data(), GL_STREAM_DRAW);
}

void GlRenderer::DrawBatches(const std::array<std::vector<DrawInstance>, kShapeCount>& lists,
                             int set, GLuint materialProgram) {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const auto& list = lists[shape];
    const Batch& batch = (*batches_)[shape];
    if (list.empty() || batch.indexCount == 0)
      continue;
    if (materialProgram != 0)
      SetMaterial(materialProgram, static_cast<Shape::Kind>(shape));
    glBindVertexArray(batch.vao[set]);
    glDrawElementsInstanced(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(list.size()));
    ++stats_.drawCalls;
  }
}

void GlRenderer::EnsureShadowMap() {
  if (shadowSize_ == kShadowMapSize)
    return;
  shadowSize_ = kShadowMapSize;
  glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawSky() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_);
  SetVec3(sky_, "uTop", kSkyTop);
  SetVec3(sky_, "uBottom", kSkyBottom);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawOverlay(const glm::mat4& viewProjection) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(flat_);
  glUniformMatrix4fv(Uniform(flat_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    // The see-through set's instances were drawn already: its buffer takes the marks.
    if (!list_.overlay[shape].empty())
      UploadInstances((*batches_)[shape], 1, list_.overlay[shape]);
  }
  DrawBatches(list_.overlay, 1, 0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

void GlRenderer::DrawShadows(const glm::mat4& lightViewProjection) {
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depth_);
  glUniformMatrix4fv(Uniform(depth_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection));
  DrawBatches(list_.opaque, 0, 0);
  DrawMeshes(false, 0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void GlRenderer::DrawLit(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
                         glm::vec3 sunDirection, glm::vec3 viewDirection, float seconds) {
  glUseProgram(lit_);
  glUniformMatrix4fv(Uniform(lit_, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(Uniform(lit_, "uLightViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection));
  SetVec3(lit_, "uSunDirection", sunDirection);
  SetVec3(lit_, "uViewDirection", viewDirection);
  SetVec3(lit_, "uSunColor", kSunColor);
  SetVec3(lit_, "uSkyColor", kSkyAmbient);
  SetVec3(lit_, "uGroundColor", kGroundAmbient);
  glUniform1f(Uniform(lit_, "uTime"), seconds);
  glUniform1f(Uniform(lit_, "uShadowTexel"), 1.0f / static_cast<float>(shadowSize_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glUniform1i(Uniform(lit_, "uShadowMap"), 0);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(kFrontFacesClockwise ? GL_CW : GL_CCW);

  // Depth first, so that the lighting runs once per pixel, for the surface that shows.
  glUseProgram(depth_);
  glUniformMatrix4fv(Uniform(depth_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(viewProjection));
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthFunc(GL_LESS);
  DrawBatches(list_.opaque, 0, 0);
  DrawMeshes(false, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  glUseProgram(lit_);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUniform1f(Uniform(lit_, "uTwoSided"), 0.0f);
  DrawBatches(list_.opaque, 0, lit_);
  DrawMeshes(false, lit_);

  // See-through looks last, blended over what is behind them, without hiding each other.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawBatches(list_.translucent, 1, lit_);
  DrawMeshes(true, lit_);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void GlRenderer::Render(const Scene& scene, Vec2 drawableSize, float seconds) {
  stats_ = {};
  const GLsizei width = static_cast<GLsizei>(drawableSize.x);
  const GLsizei height = static_cast<GLsizei>(drawableSize.y);
  glViewport(0, 0, width, height);
  glClearColor(kSkyBottom.r, kSkyBottom.g, kSkyBottom.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawSky();
  const Camera* camera = scene.mainCamera();
  if (!ready_ || camera == nullptr || width <= 0 || height <= 0)
    return;

  // Far-away boards (a cell a few pixels wide) draw coarse primitives and no shadows.
  const float pixelsPerUnit = camera->orthographic && camera->orthographicSize > 0.0f
                                  ? drawableSize.y / (2.0f * camera->orthographicSize)
                                  : drawableSize.y / 10.0f;
  const bool fine = DetailForScale(pixelsPerUnit) == Detail::Fine;
  batches_ = &detailBatches_[fine ? 0 : 1];
  CollectDrawList(scene, list_);
  if (addMarks)
    addMarks(list_);
  SyncMeshes();
  stats_.instances = list_.instanceCount();
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    if (!list_.opaque[shape].empty())
      UploadInstances((*batches_)[shape], 0, list_.opaque[shape]);
    if (!list_.translucent[shape].empty()) {
      UploadInstances((*batches_)[shape], 1, list_.translucent[shape]);
    }
  }

  const glm::mat4 viewProjection = CameraProjection(*camera, drawableSize) * CameraView(*camera);
  const Vec3 forward = camera->transform().forward();
  const Vec3 right = camera->transform().right();
  // The sun stands high behind the viewer's left shoulder, whichever way the camera looks: the
  // faces toward the viewer are lit and shadows fall up and to the right of what casts them.
  const glm::vec3 flatForward =
      glm::normalize(glm::vec3(forward.x, 0.0f, forward.z) + glm::vec3(1e-6f));
  const glm::vec3 sun = glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - 0.55f * flatForward -
                                       0.45f * glm::vec3(right.x, right.y, right.z));
  const glm::vec3 toViewer = -glm::vec3(forward.x, forward.y, forward.z);

  // Without a shadow pass every point maps outside the shadow map, which reads as sunlit.
  glm::mat4 lightViewProjection = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f));
  if (fine && list_.min.x <= list_.max.x) {
    const glm::vec3 centre = (list_.min + list_.max) * 0.5f;
    const float radius = glm::length(list_.max - list_.min) * 0.5f + 2.5f;
    const glm::mat4 lightView =
        glm::lookAt(centre + sun * (radius + 5.0f), centre, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::mat4 lightProjection =
        glm::ortho(-radius, radius, -radius, radius, 0.1f, 2.0f * radius + 10.0f);
    lightViewProjection = lightProjection * lightView;
    DrawShadows(lightViewProjection);
    glViewport(0, 0, width, height);
  }
  DrawLit(viewProjection, lightViewProjection, sun, toViewer, seconds);
  DrawOverlay(viewProjection);
}

}  // namespace rf
