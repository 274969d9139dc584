// The scene renderer.
#include "frontend/gl_renderer.h"
#include "content/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "frontend/core/shape_meshes.h"
#include "frontend/core/view_math.h"
#include "platform/camera.h"

namespace rf {
namespace {

// Draws a scene with OpenGL: instanced primitives, a merged board and generated meshes, lit by one
// sun with a shadow map. StartCompiling issues the programs and FinishInit checks them; until that
// succeeds a frame is only a cleared target. Render chooses the target, and DrawScene collects the
// draws, uploads changed geometry, culls, moves the floor boxes to the back, uploads instances,
// refreshes the shadow map and then draws opaque looks, sky, see-through looks and marks. The draw
// list, the chosen batches and the count of casting boxes are set early in DrawScene and read by
// the later steps, so their order matters.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aTint;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec3 aLocal;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;  // a shadow-map texel in world units, and a half
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
invariant gl_Position;
out vec3 vLocal;
out vec3 vLocalNormal;
#ifdef FLAT_FACES
uniform vec3 uSunDirection;
uniform vec3 uHalfway;  // between the sun and the viewer
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform float uSpecular;
uniform float uShininess;
flat out vec3 vAmbient;
flat out vec4 vFace;  // toward the sun, the highlight, the shadow's bias, how much it faces up
flat out float vCellShade;  // the shade of the instance's cell
float CellShade(vec2 at) {
  return fract(sin(dot(floor(at + 0.5), vec2(12.9898, 78.233))) * 43758.5453);
}
// A box's faces are flat and drawn from the front: their light is the same all over a face.
void LightFace(vec3 n) {
  float facing = max(dot(n, uSunDirection), 0.0);
  float highlight = pow(max(dot(n, uHalfway), 0.0), uShininess) * uSpecular;
  vAmbient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  vFace = vec4(facing, highlight, 0.0006 + 0.0025 * (1.0 - facing), abs(n.y));
}
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vLocal = aLocal;
  vLocalNormal = aNormal;
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // Rotation x scale: the inverse transpose is the rotation x the inverse scale.
  vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(scale2, vec3(1e-10)));
  vWorld = world.xyz;
  vColor = vec4(aColor.rgb * aTint, aColor.a);
  // Looked up a little off the surface, so that a texel of the shadow map, however large it is
  // on the board, never shades the surface it was drawn from.
  vec3 offset = normalize(vNormal + vec3(0.0, 1e-6, 0.0)) * uNormalOffset;
  vLight = uLightViewProjection * vec4(world.xyz + offset, 1.0);
  gl_Position = uViewProjection * world;
#ifdef FLAT_FACES
  LightFace(normalize(vNormal));
  vCellShade = CellShade(model[3].xz);
#endif
}
)";

// One source for five programs. Without defines light is worked out per pixel; WAVES adds moving
// normals to that. FLAT_FACES takes the light kLitVertex found per face, so both stages must be
// compiled with the same defines. BOARD_CELLS finds the cell's shade per pixel, and FLOOR leaves
// out bevels and contact darkening. A cell's shade scales the colour by 0.955 to 1.045. A bevel is
// drawn in full while its edge value changes by up to 0.08 from pixel to pixel and is wholly
// averaged at 0.24, where it darkens the face by 0.12 * 0.15, under 2 percent.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
in vec3 vLocal;
in vec3 vLocalNormal;
#ifdef FLAT_FACES
flat in vec3 vAmbient;
flat in vec4 vFace;
flat in float vCellShade;
#endif
uniform float uBoardCells;  // 1: faces span several cells, whose bevels follow the point
uniform vec3 uSunDirection;   // toward the sun
uniform vec3 uViewDirection;  // toward the viewer
uniform vec3 uHalfway;        // between the two
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform float uSpecular;
uniform float uShininess;
uniform float uTwoSided;
uniform float uTime;
uniform sampler2DShadow uShadowMap;
uniform float uShadowed;  // 0 when no shadow map was drawn for this frame's view
out vec4 fragColor;

float SunLight(float bias) {
  if (uShadowed < 0.5) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One filtered tap: the edge is softened over a texel, under two pixels on the board. (Each
  // tap more costs a software renderer a tenth of a frame.)
  return texture(uShadowMap, vec3(p.xy, p.z - bias));
}

// Walls darken toward the floor they stand on; what faces up, the floor among it, does not
// (a darkened floor turned the walls' shadow beside the board almost black).
float Contact(float up) {
  return mix(0.80, 1.0, max(clamp((vWorld.y - 0.5) / 0.6, 0.0, 1.0), up));
}

#ifdef FLAT_FACES
float CellShade(vec2 at) {
  return fract(sin(dot(floor(at + 0.5), vec2(12.9898, 78.233))) * 43758.5453);
}

// Boxes: bevelled edges and a slightly different shade per cell.
vec3 Tiled(vec3 base) {
  vec3 inside = vWorld - vLocalNormal * 0.01;  // a point of the box's own cell
  vec3 local = vLocal;
  if (uBoardCells > 0.5) local.xz = fract(inside.xz + 0.5) - 0.5;
  vec3 a = abs(local) * 2.0;  // 0 at the centre of the box, 1 on its faces
  vec3 f = abs(vLocalNormal);
  float edge = f.y > 0.5 ? max(a.x, a.z) : (f.x > 0.5 ? max(a.y, a.z) : max(a.x, a.y));
  // A bevel narrower than a pixel or two would flicker from pixel to pixel: it fades to its
  // average over the face instead.
  float sharp = clamp(1.0 - (fwidth(edge) - 0.08) / 0.16, 0.0, 1.0);
  base *= 1.0 - 0.12 * mix(0.15, smoothstep(0.84, 1.0, edge), sharp);
#ifdef BOARD_CELLS
  // The merged board's faces hold many cells: each pixel finds its own.
  float cell = CellShade(inside.xz);
#else
  float cell = vCellShade;
#endif
  return base * (0.955 + 0.09 * cell);
}

uniform float uShadowDepth;  // how much of the sun a shadow takes: 1 all of it

#ifdef FLOOR
// The floor and what lies flat on it: their tops, all that shows of them, stand on nothing, face
// straight up and are far wider than a bevel; only the shadows on them change from pixel to
// pixel.
void main() {
  vec3 base = vColor.rgb * (0.955 + 0.09 * vCellShade);
  float sun = vFace.x > 0.0 ? vFace.x * mix(1.0, SunLight(vFace.z), uShadowDepth) : 0.0;
  float highlight = vFace.y * step(0.001, sun);
  vec3 color = base * (vAmbient + uSunColor * sun) + uSunColor * highlight;
  fragColor = vec4(color, vColor.a);
}
#else
void main() {
  vec3 base = Tiled(vColor.rgb);
  float sun = vFace.x > 0.0 ? vFace.x * mix(1.0, SunLight(vFace.z), uShadowDepth) : 0.0;
  float highlight = vFace.y * step(0.001, sun);
  vec3 color = base * (vAmbient * Contact(vFace.w) + uSunColor * sun) + uSunColor * highlight;
  fragColor = vec4(color, vColor.a);
}
#endif
#else
void main() {
  vec3 n = normalize(vNormal);
  if (uTwoSided > 0.5) {
    if (dot(n, uViewDirection) < 0.0) n = -n;  // light the side that shows
  } else if (!gl_FrontFacing) {
    n = -n;
  }
  vec3 base = vColor.rgb;
#ifdef WAVES
  {
    float w = sin(vWorld.x * 5.0 + uTime * 2.2) * sin(vWorld.z * 4.0 - uTime * 1.7);
    base *= 1.0 + 0.08 * w;
    n = normalize(n + vec3(0.12 * w, 0.0, 0.1 * w));
  }
#endif
  float facing = max(dot(n, uSunDirection), 0.0);
  float sun = facing > 0.0 ? facing * SunLight(0.0006 + 0.0025 * (1.0 - facing)) : 0.0;
  vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  float highlight = pow(max(dot(n, uHalfway), 0.0), uShininess) * uSpecular * step(0.001, sun);
  vec3 color = base * (ambient * Contact(abs(n.y)) + uSunColor * sun) + uSunColor * highlight;
  fragColor = vec4(color, vColor.a);
}
#endif
)";

// The attribute locations are those of kLitVertex, so the same vertex arrays serve the shadow pass
// and the lit pass. uViewProjection is given the sun's matrix here, not the camera's.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// Empty because the depth is written without it and the shadow framebuffer has no colour buffer.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Makes one triangle from the vertex number alone, with no buffer: vertices 0, 1 and 2 land on
// (-1, -1), (3, -1) and (-1, 3), which covers the whole view. Its height runs from 0 at the bottom
// edge of the view to 1 at the top edge.
constexpr const char* kSkyVertex = R"(
out float vHeight;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind everything drawn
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

// The alpha is passed on for the blending that DrawOverlay turns on.
constexpr const char* kFlatFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// The scene drawn smaller, stretched over the window.
constexpr const char* kPresentVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is set to 1 because blending the see-through looks leaves other values in the scene
// texture, and the window should get opaque pixels.
constexpr const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(uScene, vUv).rgb, 1.0);
}
)";

// The look of the world around the board.
constexpr glm::vec3 kSunColor{0.78f, 0.74f, 0.66f};
// Light from above and from below for what the sun does not reach. The shader mixes the two by how
// far a face looks up: a top gets this one, an underside the next, and an upright wall the mean of
// both, (0.38, 0.385, 0.415).
constexpr glm::vec3 kSkyAmbient{0.46f, 0.50f, 0.58f};
constexpr glm::vec3 kGroundAmbient{0.30f, 0.27f, 0.25f};
constexpr glm::vec3 kSkyTop{0.52f, 0.74f, 0.90f};
// Also the colour BeginTarget clears to, where it clears colour.
constexpr glm::vec3 kSkyBottom{0.94f, 0.91f, 0.82f};
// The side of the square shadow map in texels. Shadow regions are measured in the same texels,
// from 0 up to this size, so a map of another size also makes every remembered region meaningless.
constexpr int kShadowMapSize = 1024;
// Shadows on the floor around the board take only part of the sun: the follow camera on a big
// board often shows the border wall's shadow alone along the screen's edge, where a full one
// read as a black bar.
constexpr float kFloorShadowDepth = 0.6f;
// How far (in shadow-map texels) a caster may move before its shadow is drawn again: the soft
// edge of a shadow is three texels wide.
constexpr float kShadowTolerance = 0.5f;
// Things this far outside the view are still drawn: their shadows may fall into it.
constexpr float kShadowReach = 2.0f;
// The sky colours every pixel the scene leaves, so a software renderer need not clear the colour
// as well. A phone's tiled GPU would read the last frame back in for want of a colour clear: the
// page keeps it.
#ifdef __EMSCRIPTEN__
constexpr GLbitfield kSceneClear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
#else
// Without a colour clear the target still holds old colours, so each pixel must be covered by the
// scene or by DrawSky. That is why SkyHidden may only say yes when a box fills the view, and why
// DrawScene draws the sky even when it has no camera.
constexpr GLbitfield kSceneClear = GL_DEPTH_BUFFER_BIT;
#endif

// Folds bytes into the hash in the manner of FNV-1a, an xor and then a multiplication, but eight
// bytes a round. memcpy reads the word because the data need not be aligned for it. The second
// loop takes the rest one byte at a time: a 64-byte matrix needs eight rounds and no rest, while a
// 4-byte int goes wholly through the second loop.
void Mix(uint64_t& hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i + 8 <= bytes; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (size_t i = bytes - bytes % 8; i < bytes; ++i)
    hash = (hash ^ p[i]) * 1099511628211ull;
}

// Callers start with min at 1e30 and max at -1e30, so the first point sets both. With no point at
// all min stays above max, which DrawScene reads as nothing to shadow.
void Grow(glm::vec3& min, glm::vec3& max, glm::vec3 point) {
  min = glm::min(min, point);
  max = glm::max(max, point);
}

// Asks nothing of the driver: each question would wait for the GPU to compile (on the web, a
// round trip to the GPU process). A failed compile fails the link, which CheckLinked reports.
GLuint Compile(GLenum type, const char* body, const char* defines) {
  // The order matters: the header holds the #version line, which must come first, and the defines
  // must stand before the body that tests them. No lengths are passed, so each string ends at its
  // zero.
  const char* sources[3] = {kShaderHeader, defines, body};
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 3, sources, nullptr);
  glCompileShader(shader);
  return shader;
}

// Gives both stages the same defines, so that the outputs of one match the inputs of the other.
// The shaders stay attached after linking, since CheckLinked finds them through the program to
// read their logs. The returned program may still turn out not to have linked.
GLuint Link(const char* vertex, const char* fragment, const char* defines = "") {
  GLuint program = glCreateProgram();
  for (GLuint shader : {Compile(GL_VERTEX_SHADER, vertex, defines),
                        Compile(GL_FRAGMENT_SHADER, fragment, defines)}) {
    glAttachShader(program, shader);
    glDeleteShader(shader);  // goes with the program
  }
  glLinkProgram(program);
  return program;
}

// Whether `program` linked, asked once every program is on its way; else why not, in `error`.
bool CheckLinked(GLuint program, std::string& error) {
  // This question makes the driver finish compiling and linking the program, so the wait falls
  // here.
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok)
    return true;
  // Zeroed because the first character tells below whether a log was written. A longer log is cut
  // to 2047 characters.
  char log[2048] = {};
  GLuint shaders[2] = {};
  GLsizei count = 0;
  glGetAttachedShaders(program, 2, &count, shaders);
  // Stops at the first shader with something in its log. When both are silent the trouble lies in
  // the linking, and the program's own log is taken instead.
  for (GLsizei i = 0; i < count && log[0] == '\0'; ++i)
    glGetShaderInfoLog(shaders[i], sizeof log, nullptr, log);
  error = std::string(log[0] != '\0' ? "shader: " : "program: ");
  if (log[0] == '\0')
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
  error += log;
  return false;
}

// A name the program does not use gives -1, and the glUniform calls ignore that location. This
// lets SetMaterial and DrawLit set one list of names on programs that each use only some of them.
GLint Uniform(GLuint program, const char* name) {
  return glGetUniformLocation(program, name);
}

// The location is looked up in `program`, but glUniform writes to the program in use, so the two
// must be the same: call glUseProgram first.
void SetVec3(GLuint program, const char* name, glm::vec3 v) {
  glUniform3fv(Uniform(program, name), 1, glm::value_ptr(v));
}

// With a buffer bound, GL takes a byte offset into it in the form of a pointer.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// How shiny each primitive is: steel and water catch the sun.
void SetMaterial(GLuint program, Shape::Kind shape) {
  // These values hold for the shapes without a case, boxes among them: a weak highlight. The
  // shininess is an exponent in the shader, so a larger one makes the highlight narrower.
  float specular = 0.08f, shininess = 16.0f;
  switch (shape) {
    case Shape::StraightRail:
    case Shape::CurvedRail:
      specular = 0.45f;
      shininess = 40.0f;
      break;
    case Shape::Water:
      specular = 0.8f;
      shininess = 60.0f;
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
  // Boxes, unlike the merged board, are one cell each. DrawBoard may need 1 here and so sets it
  // after calling this.
  glUniform1f(Uniform(program, "uBoardCells"), 0.0f);
}

}  // namespace

// Deletes GL objects, so the context they were made in must still be current. GL ignores the name
// 0, so a board or a scene target that was never made needs no test of its own.
GlRenderer::~GlRenderer() {
  if (!ready_)
    return;
  for (auto& batches : detailBatches_) {
    for (Batch& b : batches)
      DeleteBatch(b);
  }
  for (auto& [mesh, buffers] : meshes_)
    DeleteBatch(buffers.batch);
  DeleteBatch(boardBatch_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowMap_);
  DeleteSceneTarget();
  glDeleteProgram(present_);
  glDeleteProgram(lit_);
  glDeleteProgram(litBoxes_);
  glDeleteProgram(litBoard_);
  glDeleteProgram(litFloor_);
  glDeleteProgram(litWater_);
  glDeleteProgram(depth_);
  glDeleteProgram(sky_);
  glDeleteProgram(flat_);
}

// Each program is on its way before FinishInit asks about the first, so a driver that compiles in
// parallel can work on all of them meanwhile.
bool GlRenderer::Init(std::string& error) {
  StartCompiling();
  return FinishInit(error);
}

// Only issues the work and needs a current context. Whether anything compiled is unknown until
// FinishInit asks.
void GlRenderer::StartCompiling() {
  lit_ = Link(kLitVertex, kLitFragment);
  // Most pixels are boxes': their own program spares them the work of curved surfaces.
  litBoxes_ = Link(kLitVertex, kLitFragment, "#define FLAT_FACES 1\n");
  // A face of the merged board can span many cells, so one shade per instance would not do:
  // BOARD_CELLS works the cell out from the pixel's place.
  litBoard_ = Link(kLitVertex, kLitFragment, "#define FLAT_FACES 1\n#define BOARD_CELLS 1\n");
  // Has no bevels and no contact shading, and is used by DrawFloor alone.
  litFloor_ = Link(kLitVertex, kLitFragment, "#define FLAT_FACES 1\n#define FLOOR 1\n");
  // Only water pays for its waves.
  litWater_ = Link(kLitVertex, kLitFragment, "#define WAVES 1\n");
  depth_ = Link(kDepthVertex, kDepthFragment);
  sky_ = Link(kSkyVertex, kSkyFragment);
  flat_ = Link(kFlatVertex, kFlatFragment);
  present_ = Link(kPresentVertex, kPresentFragment);
}

// Asks about the programs in turn and stops at the first that failed, with its log in `error`.
// ready_ then stays false and Render does no more than clear its target. On success it builds the
// geometry of each primitive in three details, so that changing detail later only means pointing
// batches_ at another set.
bool GlRenderer::FinishInit(std::string& error) {
  for (GLuint program :
       {lit_, litBoxes_, litBoard_, litFloor_, litWater_, depth_, sky_, flat_, present_}) {
    if (!CheckLinked(program, error))
      return false;
  }
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const Shape::Kind primitive = static_cast<Shape::Kind>(shape);
    for (Detail detail : {Detail::Fine, Detail::Coarse, Detail::Tiny}) {
      BuildBatch(detailBatches_[static_cast<size_t>(detail)][shape],
                 BuildShapeMesh(primitive, detail), GL_STATIC_DRAW);
    }
  }
  // Holds no attributes. The core profile draws nothing without a vertex array bound, even when
  // the shader makes its vertices from their numbers; the sky and PresentScene share this one.
  glGenVertexArrays(1, &skyVao_);
  EnsureShadowMap();
  // Set last, once the programs, the batches and the shadow map exist, because Render and the
  // destructor take it to mean that they do.
  ready_ = true;
  return true;
}

// Picks the cheapest program that can draw the shape and leaves it in use. The material is set
// after glUseProgram, since uniforms go to the program in use.
GLuint GlRenderer::UseMaterial(Shape::Kind shape) {
  const GLuint program = shape == Shape::Box ? litBoxes_ : shape == Shape::Water ? litWater_ : lit_;
  glUseProgram(program);
  SetMaterial(program, shape);
  return program;
}

// Makes two vertex arrays over the same geometry, each with its own instance buffer. Set 0 holds
// the opaque instances, set 1 the translucent ones and later in the frame the overlay's marks, so
// opaque and translucent lists do not overwrite each other.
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
    // Location 8, as 3 to 7 are taken by the instance: four matrix columns and the colour. These
    // numbers must match the layouts in the shaders.
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          Offset(offsetof(MeshVertex, local)));
    // glVertexAttribPointer records the buffer bound at the time of the call, so the instance
    // buffer has to be bound before SetInstanceAttributes.
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances[set]);
    for (GLuint attribute = 3; attribute <= 7; ++attribute) {
      glEnableVertexAttribArray(attribute);
      // Steps this attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(attribute, 1);
    }
    SetInstanceAttributes(0);
    // The element buffer's binding is part of the vertex array, so it is made again for each of
    // the two.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indices);
  }
  glBindVertexArray(0);
  UploadGeometry(batch, mesh, usage);
}

// Replaces the vertices and indices but keeps the buffer names, so the attribute pointers set by
// BuildBatch stay valid and neither vertex array needs setting up again.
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
  // The draws read their length from here; at 0 they skip the batch.
  batch.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

void GlRenderer::DeleteBatch(Batch& batch) {
  glDeleteBuffers(1, &batch.vertices);
  glDeleteBuffers(1, &batch.indices);
  glDeleteBuffers(2, batch.instances);
  glDeleteVertexArrays(2, batch.vao);
  // Clears the names along with the remembered instances. The test for vao[0] being 0 then finds
  // the batch unbuilt, and UploadInstances cannot mistake old contents for those of a new buffer.
  batch = {};
}

// Brings the GL copies of the generated meshes in step with the draw list. It must run after the
// list is collected and before anything reads meshes_, because the draws and the shadow code look
// up their buffers and bounds there by the mesh's address.
void GlRenderer::SyncMeshes() {
  ++frame_;
  for (const MeshDraw& draw : list_.meshes) {
    MeshBuffers& buffers = meshes_[draw.mesh.get()];
    // operator[] has just made an empty entry if the address is new, and GL never hands out the
    // name 0.
    const bool fresh = buffers.batch.vao[0] == 0;
    // A different mesh at the same address, or a changed one: upload it again.
    const bool replaced = buffers.source.lock() != draw.mesh;
    // The source is held weakly: once the old mesh is gone, lock() gives null, which differs from
    // the new mesh even if that sits at the same address with the same version.
    if (fresh || replaced || buffers.version != draw.mesh->version) {
      // Comes before the version is stored below, since it still needs the old version and the old
      // vertices to tell what changed.
      NoteMeshChange(buffers, *draw.mesh);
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
    UploadInstances(buffers.batch, 0, &draw.instance, 1);
    buffers.lastUsed = frame_;
  }
  // Meshes no longer drawn give their buffers back.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // Each entry drawn this frame was stamped with the new frame_ above, so any other stamp means
    // the mesh has left the list. erase returns the next entry, hence no step forward in this
    // branch.
    if (it->second.lastUsed != frame_) {
      DeleteBatch(it->second.batch);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// A nonzero materialProgram serves as a sign to set up a material; the program used is lit_
// whichever was passed. With 0 the program in use is kept. Only meshes whose seeThrough matches
// the argument are drawn, so DrawLit calls this once for each kind.
void GlRenderer::DrawMeshes(bool seeThrough, GLuint materialProgram) {
  if (materialProgram != 0) {
    materialProgram = lit_;
    glUseProgram(materialProgram);
    glUniform1f(Uniform(materialProgram, "uSpecular"), 0.05f);
    glUniform1f(Uniform(materialProgram, "uShininess"), 8.0f);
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
    glBindVertexArray(batch.vao[0]);
    DrawElements(batch.indexCount, 0, 1);
  }
  // Back to the caller's setting. uTwoSided is put back below for the same reason: lit_ also draws
  // primitives, which are lit by their front faces.
  if (culling)
    glEnable(GL_CULL_FACE);
  if (materialProgram != 0)
    glUniform1f(Uniform(materialProgram, "uTwoSided"), 0.0f);
}

// Keeps a copy of what each instance buffer holds and compares bytes, so a set that stays as it
// was costs no transfer. Values that are equal but differ in their bits, such as 0 and -0, merely
// cause one more upload. Two empty lists count as the same.
void GlRenderer::UploadInstances(Batch& batch, int set, const DrawInstance* instances,
                                 size_t count) {
  std::vector<DrawInstance>& held = batch.uploaded[set];
  if (held.size() == count &&
      std::memcmp(held.data(), instances, count * sizeof(DrawInstance)) == 0)
    return;  // nothing moved
  // The copy must change together with the buffer, or a later comparison would skip an upload that
  // is needed.
  held.assign(instances, instances + count);
  glBindBuffer(GL_ARRAY_BUFFER, batch.instances[set]);
  // A fresh store: the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(DrawInstance)), instances,
               GL_STREAM_DRAW);
}

// Draws from the vertex array that is bound, and counts. firstIndex is in indices, not bytes: 300
// becomes byte 1200. For the count, 36 indices drawn for 10 instances add 36 / 3 * 10 = 120
// triangles.
void GlRenderer::DrawElements(GLsizei indexCount, size_t firstIndex, size_t instanceCount) {
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT,
                          Offset(firstIndex * sizeof(uint32_t)),
                          static_cast<GLsizei>(instanceCount));
  ++stats_.drawCalls;
  stats_.triangles += static_cast<size_t>(indexCount) / 3 * instanceCount;
}

// Changes the bound vertex array to read from the bound GL_ARRAY_BUFFER, so both must be bound
// first. The matrix takes locations 3 to 6, one column each. Whoever passes another start than 0
// has to set 0 again afterwards, because DrawBatches draws from the first instance without setting
// the pointers.
void GlRenderer::SetInstanceAttributes(size_t firstInstance) {
  for (GLuint column = 0; column < 4; ++column) {
    glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                          Offset(firstInstance * sizeof(DrawInstance) +
                                 offsetof(DrawInstance, model) + column * sizeof(glm::vec4)));
  }
  glVertexAttribPointer(
      7, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
      Offset(firstInstance * sizeof(DrawInstance) + offsetof(DrawInstance, color)));
}

// The boxes at the back of the box list, the floor under everything: drawn last of the opaque
// looks, they are lit only where nothing stands on them. (OpenGL 3.3 draws instances from the
// first, so the instance attributes start further into the buffer for them.)
void GlRenderer::DrawFloor() {
  const auto& boxes = list_.opaque[static_cast<size_t>(Shape::Box)];
  Batch& batch = (*batches_)[static_cast<size_t>(Shape::Box)];
  // Boxes before shadowBoxes_ cast shadows and are drawn elsewhere. With 40 boxes of which 37
  // cast, this draws 3, starting at instance 37. Nothing is left to do when all of them cast.
  if (shadowBoxes_ >= boxes.size() || batch.indexCount == 0)
    return;
  const GLuint program = litFloor_;
  glUseProgram(program);
  SetMaterial(program, Shape::Box);
  // At 0.6 a floor in full shadow keeps 40 percent of its sunlight.
  glUniform1f(Uniform(program, "uShadowDepth"), kFloorShadowDepth);
  glBindVertexArray(batch.vao[0]);
  glBindBuffer(GL_ARRAY_BUFFER, batch.instances[0]);
  SetInstanceAttributes(shadowBoxes_);
  DrawElements(batch.indexCount, 0, boxes.size() - shadowBoxes_);
  SetInstanceAttributes(0);
  glUniform1f(Uniform(program, "uShadowDepth"), 1.0f);
}

// The first board makes the buffers; later ones only replace the geometry, while the single
// instance stays as uploaded.
void GlRenderer::UploadBoard() {
  const ShapeMesh& mesh = board_.mesh().mesh;
  if (boardBatch_.vao[0] == 0) {
    BuildBatch(boardBatch_, mesh, GL_STATIC_DRAW);
    // The merged board is already where it stands: one copy, unmoved, its colours in the tints.
    const DrawInstance unmoved{glm::mat4(1.0f), glm::vec4(1.0f)};
    UploadInstances(boardBatch_, 0, &unmoved, 1);
  } else {
    UploadGeometry(boardBatch_, mesh, GL_STATIC_DRAW);
  }
  // Only after the buffers have been filled from the mesh. The chunks are still read from
  // board_.mesh() later, by PickBoardChunks and the shadow pass.
  board_.ReleaseGeometry();
}

// The chunks of the board that may show, as runs of the index list.
void GlRenderer::PickBoardChunks(const Frustum& frustum) {
  boardRanges_.clear();
  shownChunks_.clear();
  boardOriginMin_ = glm::vec3(1e30f);
  boardOriginMax_ = glm::vec3(-1e30f);
  // Stays at 1e30 when no chunk shows, so that the board does not count when
  // PutShadowlessBoxesLast looks for the lowest bottom.
  boardLowest_ = 1e30f;
  for (const BoardChunk& chunk : board_.mesh().chunks) {
    // The reach keeps chunks a little outside the view, whose shadows may fall into it.
    if (chunk.indexCount == 0 || !BoxMayShow(frustum, chunk.min, chunk.max, kShadowReach))
      continue;
    // The chunk's place in the array, from the distance between addresses; this needs the loop
    // variable to be a reference to the element, not a copy.
    shownChunks_.push_back(static_cast<uint32_t>(&chunk - board_.mesh().chunks.data()));
    boardLowest_ = std::min(boardLowest_, chunk.min.y);
    Grow(boardOriginMin_, boardOriginMax_, chunk.originMin);
    Grow(boardOriginMin_, boardOriginMax_, chunk.originMax);
    // A chunk that begins where the last run ends lengthens it: the run {0, 300} followed by a
    // chunk of 60 indices at 300 becomes {0, 360}, one draw instead of two. A culled chunk between
    // them leaves a gap and starts a new run.
    if (!boardRanges_.empty() &&
        boardRanges_.back().first + boardRanges_.back().second == chunk.firstIndex) {
      boardRanges_.back().second += chunk.indexCount;
    } else {
      boardRanges_.emplace_back(chunk.firstIndex, chunk.indexCount);
    }
  }
}

void GlRenderer::DrawBoard(GLuint materialProgram) {
  if (boardRanges_.empty())
    return;
  // As in DrawMeshes, a nonzero value only asks for a material; the board has its own program.
  if (materialProgram != 0) {
    materialProgram = litBoard_;
    glUseProgram(materialProgram);
    SetMaterial(materialProgram, Shape::Box);
    // Has to follow SetMaterial, which sets it to 0. It goes by the detail the board was last
    // built with, which is what the buffers hold.
    glUniform1f(Uniform(materialProgram, "uBoardCells"),
                boardDetail_ == Detail::Fine ? 0.0f : 1.0f);
  }
  glBindVertexArray(boardBatch_.vao[0]);
  // The board's single instance already stands in world coordinates, so each run is drawn once.
  for (const auto& [first, count] : boardRanges_)
    DrawElements(static_cast<GLsizei>(count), first, 1);
}

// The box around the origins of what is drawn, once culled: the sun's shadow covers it.
void GlRenderer::FitBoundsToView() {
  glm::vec3 min(1e30f), max(-1e30f);
  for (const auto* lists : {&list_.opaque, &list_.translucent}) {
    for (const auto& list : *lists) {
      for (const DrawInstance& instance : list)
        Grow(min, max, glm::vec3(instance.model[3]));
    }
  }
  for (const MeshDraw& draw : list_.meshes)
    Grow(min, max, glm::vec3(draw.instance.model[3]));
  // Without a shown chunk the origins still hold their starting values of 1e30 and -1e30, which
  // would blow the box up.
  if (!boardRanges_.empty()) {
    Grow(min, max, boardOriginMin_);
    Grow(min, max, boardOriginMax_);
  }
  // If nothing is drawn min stays above max, and DrawScene leaves the shadow pass out.
  list_.min = min;
  list_.max = max;
}

// A hash over what makes the whole map stale when it changes: the sun's matrix, the number of
// board builds, the board's shown runs and the detail. Moving casters are left out on purpose, as
// ChangedShadowCasters can redraw just their part.
uint64_t GlRenderer::ShadowViewSignature(const glm::mat4& lightViewProjection) const {
  uint64_t hash = 1469598103934665603ull;
  Mix(hash, &lightViewProjection, sizeof lightViewProjection);
  const int builds = board_.builds();
  Mix(hash, &builds, sizeof builds);
  Mix(hash, boardRanges_.data(), boardRanges_.size() * sizeof(boardRanges_[0]));
  // Hashes the pointer itself, not what it points to: it tells which detail's batches are in use.
  Mix(hash, &batches_, sizeof batches_);
  // Never 0, which leaves that value to stand for a map that matches no view.
  return hash == 0 ? 1 : hash;
}

// Where a generated mesh's last change moved its triangles, before and after (in its own frame),
// and the box around all of it.
void GlRenderer::NoteMeshChange(MeshBuffers& buffers, const Mesh& mesh) {
  const std::vector<Vec3>& now = mesh.vertices;
  glm::vec3 all(1e30f), allMax(-1e30f), moved(1e30f), movedMax(-1e30f);
  for (const Vec3& v : now)
    Grow(all, allMax, glm::vec3(v.x, v.y, v.z));
  // With as many vertices as before, old and new can be compared one by one. A triangle counts as
  // soon as one corner moved, and then both its old and its new corners go into the box: the old
  // shadow must be cleared as well as the new one drawn.
  if (buffers.vertices.size() == now.size()) {
    const auto at = [](const Vec3& v) { return glm::vec3(v.x, v.y, v.z); };
    const std::vector<uint32_t>& triangles = mesh.triangles;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      bool changed = false;
      // Ends at an index beyond the vertices, so a malformed triangle is not read past the end.
      for (size_t k = 0; k < 3 && triangles[t + k] < now.size(); ++k) {
        const Vec3& a = now[triangles[t + k]];
        const Vec3& b = buffers.vertices[triangles[t + k]];
        changed = changed || a.x != b.x || a.y != b.y || a.z != b.z;
      }
      for (size_t k = 0; changed && k < 3 && triangles[t + k] < now.size(); ++k) {
        Grow(moved, movedMax, at(now[triangles[t + k]]));
        Grow(moved, movedMax, at(buffers.vertices[triangles[t + k]]));
      }
    }
  } else {
    // Different vertex counts cannot be paired up, so the box around the old mesh and the new one
    // is taken whole.
    moved = glm::min(all, buffers.min);
    movedMax = glm::max(allMax, buffers.max);
  }
  // Replaced only now, after the comparison, and kept for the next one.
  buffers.vertices.assign(now.begin(), now.end());
  buffers.min = all;
  buffers.max = allMax;
  buffers.changedMin = moved;
  buffers.changedMax = movedMax;
  // Names the version this change started from. ChangedShadowCasters accepts the small box only if
  // the map was drawn with that very version.
  buffers.changedFrom = buffers.version;
}

// Compares the casters of this frame with those remembered from the last map and returns the
// rectangles to draw again. It answers with the whole map when the meshes cannot be paired up.
// `changes` tells the caller separately whether anything moved far enough to matter, since a
// region may be empty even so.
ShadowRegions GlRenderer::ChangedShadowCasters(const glm::mat4& lightViewProjection,
                                               float texelWorld, CasterChanges& changes) {
  ShadowRegions region;
  const ShadowRegions whole(ShadowRegion{0, 0, shadowSize_, shadowSize_});
  changes = {};
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    std::span<const DrawInstance> now = list_.opaque[shape];
    // The boxes behind this count cast nothing, and RememberShadowCasters leaves them out too, so
    // both sides of the comparison cover the same boxes.
    if (shape == static_cast<size_t>(Shape::Box))
      now = now.first(shadowBoxes_);
    const CasterChanges changed =
        AddChangedInstances(region, shadowCasters_[shape], now, lightViewProjection, shadowSize_,
                            kShadowTolerance * texelWorld, static_cast<Shape::Kind>(shape));
    changes.moved = changes.moved || changed.moved;
    changes.drifted = changes.drifted || changed.drifted;
  }
  size_t drawn = 0;
  bool meshChanged = false;
  for (const MeshDraw& draw : list_.meshes) {
    if (draw.seeThrough)
      continue;
    // Meshes are paired by their order in the list. A new, missing or reordered one breaks the
    // pairing, and the comma sets `moved` before the whole map is returned.
    if (drawn >= shadowMeshes_.size() || shadowMeshes_[drawn].mesh != draw.mesh.get())
      return changes.moved = true, whole;
    const MeshCaster& before = shadowMeshes_[drawn++];
    const MeshBuffers& buffers = meshes_[draw.mesh.get()];
    // A mesh that moved needs two boxes, where its shadow was and where it is now.
    if (std::memcmp(&before.instance.model, &draw.instance.model, sizeof(glm::mat4)) != 0) {
      region.AddBox(lightViewProjection, before.instance.model, buffers.min, buffers.max,
                    shadowSize_);
      region.AddBox(lightViewProjection, draw.instance.model, buffers.min, buffers.max,
                    shadowSize_);
      meshChanged = true;
    } else if (before.version != draw.mesh->version) {
      if (before.version != buffers.changedFrom)
        return changes.moved = true, whole;  // changed more than once since the map was drawn
      region.AddBox(lightViewProjection, draw.instance.model, buffers.changedMin,
                    buffers.changedMax, shadowSize_);
      meshChanged = true;
    }
  }
  changes.moved = changes.moved || meshChanged || drawn != shadowMeshes_.size();
  // Some remembered mesh is no longer drawn. Its entry in meshes_ may be gone with its bounds, so
  // the place of its old shadow is not looked up and the whole map is drawn.
  if (drawn != shadowMeshes_.size())
    return whole;
  return region;
}

// Stores what the next comparison starts from, choosing casters just as ChangedShadowCasters does:
// opaque instances, boxes up to shadowBoxes_, and meshes that are not see-through. It runs only
// when UpdateShadowMap goes through, not each frame, so that small steps add up until they exceed
// the tolerance.
void GlRenderer::RememberShadowCasters() {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const auto& now = list_.opaque[shape];
    const size_t count = shape == static_cast<size_t>(Shape::Box) ? shadowBoxes_ : now.size();
    shadowCasters_[shape].assign(now.begin(), now.begin() + static_cast<ptrdiff_t>(count));
  }
  shadowMeshes_.clear();
  for (const MeshDraw& draw : list_.meshes) {
    if (!draw.seeThrough)
      shadowMeshes_.push_back({draw.mesh.get(), draw.mesh->version, draw.instance});
  }
}

// Draws again what changed of the shadow map, all of it when the sun's view of the board did.
void GlRenderer::UpdateShadowMap(const SunView& sunView) {
  const uint64_t view = ShadowViewSignature(sunView.viewProjection);
  // `moved` starts as true for the case that the view changed: ChangedShadowCasters is not asked
  // then, and the map has to be drawn anyway.
  CasterChanges changes{true, false};
  const ShadowRegions region =
      view != shadowSignature_
          ? ShadowRegions(ShadowRegion{0, 0, shadowSize_, shadowSize_})
          : ChangedShadowCasters(sunView.viewProjection, sunView.texelWorld, changes);
  // Casters that barely moved since the map was drawn (spinning coins) wait until they have
  // moved further; the map keeps them where it drew them.
  if (!changes.moved)
    return;
  // Something may have moved without touching any texel of the map. Nothing is drawn then, but the
  // new places are still remembered below.
  if (!region.empty()) {
    DrawShadows(sunView.viewProjection, region);
    stats_.shadowDrawn = true;
    stats_.shadowTexels = static_cast<size_t>(region.texels());
  }
  shadowSignature_ = view;
  RememberShadowCasters();
}

// Draws one list per shape from the instance buffers of `set`, which must already hold these lists
// in this order. With materialProgram 0 the program in use stays, as the overlay needs; otherwise
// UseMaterial picks one for each shape. boxCount cuts only the box list, so that the opaque pass
// can leave the floor to DrawFloor.
void GlRenderer::DrawBatches(const std::array<std::vector<DrawInstance>, kShapeCount>& lists,
                             int set, GLuint materialProgram, size_t boxCount) {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const auto& list = lists[shape];
    const Batch& batch = (*batches_)[shape];
    if (list.empty() || batch.indexCount == 0)
      continue;
    if (materialProgram != 0)
      UseMaterial(static_cast<Shape::Kind>(shape));
    const size_t count =
        shape == static_cast<size_t>(Shape::Box) ? std::min(boxCount, list.size()) : list.size();
    if (count == 0)
      continue;
    glBindVertexArray(batch.vao[set]);
    DrawElements(batch.indexCount, 0, count);
  }
}

// Makes the map once; further calls find the size set and return.
void GlRenderer::EnsureShadowMap() {
  if (shadowSize_ == kShadowMapSize)
    return;
  shadowSize_ = kShadowMapSize;
  glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // With the compare mode below, linear filtering blends the results of neighbouring comparisons
  // instead of the depths, which gives the one softened tap that the shader counts on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // A lookup gives 1, lit, where the asked depth is no further from the sun than the stored one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  const GLenum none = GL_NONE;
  // The framebuffer has a depth attachment only, so writing and reading of colour are both turned
  // off.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Whether the top of a box of the floor fills the whole view, leaving no pixel for the sky.
bool GlRenderer::SkyHidden(const glm::mat4& viewProjection) const {
  const auto& boxes = list_.opaque[static_cast<size_t>(Shape::Box)];
  // Looks only at the boxes sorted to the back, and for a single one that fills the view. Where
  // two fill it together the answer is no; the sky is then drawn and the depth test rejects its
  // pixels.
  for (size_t i = shadowBoxes_; i < boxes.size(); ++i) {
    if (BoxTopFillsView(viewProjection, boxes[i].model))
      return true;
  }
  return false;
}

// The sky fills what nothing else covers: drawn after the opaque looks, it colours only the
// pixels they left (often none).
void GlRenderer::DrawSky() {
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  // The sky's triangle runs counter-clockwise while front faces are clockwise here, so culling
  // would drop it.
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  // The sky lies at depth 1, exactly what the depth buffer is cleared to; with GL_LESS it would
  // fail everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_);
  SetVec3(sky_, "uTop", kSkyTop);
  SetVec3(sky_, "uBottom", kSkyBottom);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  // glClear obeys the depth mask too, so leaving it off would keep the next frame's depth from
  // being cleared.
  glDepthMask(GL_TRUE);
  if (culling)
    glEnable(GL_CULL_FACE);
}

void GlRenderer::DrawOverlay(const glm::mat4& viewProjection) {
  // Marks show even where something stands in front of them.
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
      UploadInstances((*batches_)[shape], 1, list_.overlay[shape].data(),
                      list_.overlay[shape].size());
  }
  // The 0 keeps flat_ in use. When the translucent list is uploaded next frame, the comparison in
  // UploadInstances sees the marks in the buffer and replaces them.
  DrawBatches(list_.overlay, 1, 0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

// Works out which texels of the map each caster can touch, for DrawCastersIn to pick by rectangle.
// The results run parallel to the instance lists, shownChunks_ and list_.meshes, so they hold only
// until one of these changes.
void GlRenderer::FindCasterFootprints(const glm::mat4& lightViewProjection) {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const auto& list = list_.opaque[shape];
    const size_t count = shape == static_cast<size_t>(Shape::Box) ? shadowBoxes_ : list.size();
    std::vector<ShadowRegion>& footprints = casterFootprints_[shape];
    footprints.resize(count);
    for (size_t i = 0; i < count; ++i) {
      // The vectors are reused between calls, and AddBox adds to what a region already covers, so
      // each is emptied first.
      footprints[i] = {};
      footprints[i].AddBox(lightViewProjection, list[i].model, glm::vec3(-0.5f), glm::vec3(0.5f),
                           shadowSize_);
    }
  }
  chunkFootprints_.resize(shownChunks_.size());
  for (size_t i = 0; i < shownChunks_.size(); ++i) {
    const BoardChunk& chunk = board_.mesh().chunks[shownChunks_[i]];
    chunkFootprints_[i] = {};
    // Chunk bounds are already in world coordinates, hence the identity matrix.
    chunkFootprints_[i].AddBox(lightViewProjection, glm::mat4(1.0f), chunk.min, chunk.max,
                               shadowSize_);
  }
  // See-through meshes get a footprint as well, though they cast nothing, to keep the indices in
  // step with the list.
  meshFootprints_.resize(list_.meshes.size());
  for (size_t i = 0; i < list_.meshes.size(); ++i) {
    const MeshDraw& draw = list_.meshes[i];
    const MeshBuffers& buffers = meshes_[draw.mesh.get()];
    meshFootprints_[i] = {};
    meshFootprints_[i].AddBox(lightViewProjection, draw.instance.model, buffers.min, buffers.max,
                              shadowSize_);
  }
}

// Draws the casters that may touch `rect`. With `everything` the footprints are not read, since
// DrawShadows does not work them out for a full redraw.
void GlRenderer::DrawCastersIn(const ShadowRegion& rect, bool everything) {
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    const Batch& batch = (*batches_)[shape];
    const size_t casters =
        shape == static_cast<size_t>(Shape::Box) ? shadowBoxes_ : list_.opaque[shape].size();
    // A half-open run: `last` is one past the final instance. Casters in it that miss the
    // rectangle do no harm, as the scissor cuts their texels away.
    const auto [first, last] =
        everything ? std::pair{size_t{0}, casters} : OverlappingRun(casterFootprints_[shape], rect);
    if (first == last || batch.indexCount == 0)
      continue;
    glBindVertexArray(batch.vao[0]);
    glBindBuffer(GL_ARRAY_BUFFER, batch.instances[0]);
    // Starts the instance attributes at the run's first caster, and is undone below for the draws
    // that begin at 0.
    SetInstanceAttributes(first);
    DrawElements(batch.indexCount, 0, last - first);
    SetInstanceAttributes(0);
  }
  // The board's chunks over the rectangle, neighbours in the index list drawn together.
  glBindVertexArray(boardBatch_.vao[0]);
  const auto& chunks = board_.mesh().chunks;
  uint32_t runFirst = 0, runCount = 0;
  for (size_t i = 0; i < shownChunks_.size(); ++i) {
    if (!everything && !Overlap(chunkFootprints_[i], rect))
      continue;
    const BoardChunk& chunk = chunks[shownChunks_[i]];
    // Chunks at 0 and 36 with 36 indices each become one draw of 72. A chunk that does not join on
    // sends off the run so far and begins the next.
    if (runCount != 0 && runFirst + runCount == chunk.firstIndex) {
      runCount += chunk.indexCount;
      continue;
    }
    if (runCount != 0)
      DrawElements(static_cast<GLsizei>(runCount), runFirst, 1);
    runFirst = chunk.firstIndex;
    runCount = chunk.indexCount;
  }
  // The last run is still waiting when the loop ends.
  if (runCount != 0)
    DrawElements(static_cast<GLsizei>(runCount), runFirst, 1);
  for (size_t i = 0; i < list_.meshes.size(); ++i) {
    const MeshDraw& draw = list_.meshes[i];
    const Batch& batch = meshes_[draw.mesh.get()].batch;
    if (draw.seeThrough || batch.indexCount == 0 ||
        (!everything && !Overlap(meshFootprints_[i], rect)))
      continue;
    glBindVertexArray(batch.vao[0]);
    DrawElements(batch.indexCount, 0, 1);
  }
}

// One pass for every rectangle that changed: each is cleared and filled on its own, the rest of
// the map holding what it held.
void GlRenderer::DrawShadows(const glm::mat4& lightViewProjection, const ShadowRegions& regions) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  ++stats_.passes;
  // The viewport covers the whole map even for a small rectangle, so casters land on the same
  // texels as in a full redraw; the scissor alone limits what is written.
  glViewport(0, 0, shadowSize_, shadowSize_);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths a little away from the sun, so that surfaces do not shade themselves
  // through rounding.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depth_);
  glUniformMatrix4fv(Uniform(depth_, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProjection));
  const ShadowRegion whole{0, 0, shadowSize_, shadowSize_};
  // The rectangles lie within the map, so a single one with as many texels as the map must be all
  // of it.
  const bool all = regions.rects().size() == 1 && regions.rects()[0].texels() == whole.texels();
  if (!all)
    FindCasterFootprints(lightViewProjection);
  for (const ShadowRegion& rect : regions.rects()) {
    // The scissor bounds glClear as well as the draws, which is what keeps the rest of the map.
    glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawCastersIn(rect, all);
  }
  // Left on, it would cut the clearing and drawing of the frame itself down to the last rectangle.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawLit(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
                         float shadowTexelWorld, glm::vec3 sunDirection, glm::vec3 viewDirection,
                         float seconds) {
  // Sun and viewer each have one direction for the whole scene, so the direction between them is
  // found once here rather than per pixel.
  const glm::vec3 halfway = glm::normalize(sunDirection + viewDirection);
  // Uniforms belong to a program, so each of the five lit ones needs its own copy of the frame's
  // values.
  for (GLuint program : {litBoxes_, litBoard_, litFloor_, litWater_, lit_}) {
    glUseProgram(program);
    glUniformMatrix4fv(Uniform(program, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glUniformMatrix4fv(Uniform(program, "uLightViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProjection));
    SetVec3(program, "uSunDirection", sunDirection);
    SetVec3(program, "uViewDirection", viewDirection);
    SetVec3(program, "uHalfway", halfway);
    SetVec3(program, "uSunColor", kSunColor);
    SetVec3(program, "uSkyColor", kSkyAmbient);
    SetVec3(program, "uGroundColor", kGroundAmbient);
    glUniform1f(Uniform(program, "uTime"), seconds);
    // A texel 0.02 units wide gives an offset of 0.03. Without a shadow pass the width is 0, which
    // also switches the lookup off on the next line.
    glUniform1f(Uniform(program, "uNormalOffset"), 1.5f * shadowTexelWorld);
    glUniform1f(Uniform(program, "uShadowed"), shadowTexelWorld > 0.0f ? 1.0f : 0.0f);
    glUniform1i(Uniform(program, "uShadowMap"), 0);
    glUniform1f(Uniform(program, "uTwoSided"), 0.0f);
    glUniform1f(Uniform(program, "uShadowDepth"), 1.0f);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(kFrontFacesClockwise ? GL_CW : GL_CCW);

  // Nearest first, so that the depth test skips the lighting of most hidden pixels without a
  // depth pass of its own: what stands on the board, the board, then the floor under it all.
  glDepthFunc(GL_LESS);
  // The limit leaves out the boxes at the back of the list, which DrawFloor draws further down.
  DrawBatches(list_.opaque, 0, lit_, shadowBoxes_);
  DrawBoard(lit_);
  DrawMeshes(false, lit_);
  DrawFloor();
  if (!SkyHidden(viewProjection))
    DrawSky();
  glUseProgram(lit_);
  glDepthFunc(GL_LESS);
  // See-through looks are still tested against the opaque depths but do not write their own.
  glDepthMask(GL_FALSE);

  // See-through looks last, blended over what is behind them, without hiding each other.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Set 1 holds the translucent instances; all of its boxes are drawn, as the floor was split off
  // from the opaque list only.
  DrawBatches(list_.translucent, 1, lit_);
  DrawMeshes(true, lit_);
  // Must be on again before the next depth clear.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void GlRenderer::SetRenderScale(float scale) {
  // Only stored here; the next Render makes a target of the new size if it needs one.
  renderScale_ = std::clamp(scale, 0.1f, 1.0f);
}

// Keeps the target while its size stays the same. It leaves its own framebuffer bound, so a caller
// that wants the earlier one must have read it beforehand, as Render does.
void GlRenderer::EnsureSceneTarget(GLsizei width, GLsizei height) {
  if (sceneFbo_ != 0 && sceneWidth_ == width && sceneHeight_ == height)
    return;
  DeleteSceneTarget();
  sceneWidth_ = width;
  sceneHeight_ = height;
  glGenTextures(1, &sceneColor_);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Linear filtering is what smooths the picture when PresentScene stretches it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &sceneFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
}

// Also works when no target was made, as GL ignores the name 0. The zeros set below make
// EnsureSceneTarget build a new one.
void GlRenderer::DeleteSceneTarget() {
  glDeleteFramebuffers(1, &sceneFbo_);
  glDeleteRenderbuffers(1, &sceneDepth_);
  glDeleteTextures(1, &sceneColor_);
  sceneFbo_ = sceneDepth_ = sceneColor_ = 0;
  sceneWidth_ = sceneHeight_ = 0;
}

// Stretches the smaller scene over the framebuffer that was bound, smoothly.
void GlRenderer::PresentScene(GLuint framebuffer, Vec2 drawableSize) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  ++stats_.passes;
  glViewport(0, 0, static_cast<GLsizei>(drawableSize.x), static_cast<GLsizei>(drawableSize.y));
  // The window's depth buffer was not cleared for this frame, so a depth test could reject parts
  // of the picture.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(present_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glUniform1i(Uniform(present_, "uScene"), 0);
  // The vertices come from their numbers, as for the sky.
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats_.drawCalls;
  glEnable(GL_DEPTH_TEST);
}

void GlRenderer::Render(const Scene& scene, Vec2 drawableSize, float seconds) {
  stats_ = {};
  GLint framebuffer = 0;
  // Whatever framebuffer the caller has bound is the one to draw to. It is read before the shadow
  // pass or the scene target binds another.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  const bool scaled =
      ready_ && renderScale_ < 1.0f && drawableSize.x >= 1.0f && drawableSize.y >= 1.0f;
  if (!scaled) {
    DrawScene(scene, drawableSize, drawableSize, static_cast<GLuint>(framebuffer), seconds);
    return;
  }
  // Half scale turns 720 x 1280 into 360 x 640. Rounding may bring a side to 0, so each is held to
  // at least one pixel.
  const Vec2 target{std::max(1.0f, std::round(drawableSize.x * renderScale_)),
                    std::max(1.0f, std::round(drawableSize.y * renderScale_))};
  EnsureSceneTarget(static_cast<GLsizei>(target.x), static_cast<GLsizei>(target.y));
  // The window's own size goes along with the smaller target, so that the shape of the view and
  // the choice of detail do not depend on the render scale.
  DrawScene(scene, drawableSize, target, sceneFbo_, seconds);
  PresentScene(static_cast<GLuint>(framebuffer), drawableSize);
  stats_.renderScale = renderScale_;
}

// Binds the framebuffer of `targetSize` pixels and clears it for a frame.
void GlRenderer::BeginTarget(GLuint framebuffer, Vec2 targetSize) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(targetSize.x), static_cast<GLsizei>(targetSize.y));
  glClearColor(kSkyBottom.r, kSkyBottom.g, kSkyBottom.b, 1.0f);
  // Before FinishInit has succeeded there is no sky to cover the old colours, so colour is cleared
  // in that case on each platform.
  glClear(ready_ ? kSceneClear : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ++stats_.passes;
}

// Draws into `framebuffer`, of `targetSize` pixels, what a framebuffer of `drawableSize` would
// show. The shadow map is drawn first: a software renderer draws what a framebuffer was given
// each time another is bound, so the frame's own target is bound once, after it.
void GlRenderer::DrawScene(const Scene& scene, Vec2 drawableSize, Vec2 targetSize,
                           GLuint framebuffer, float seconds) {
  const Camera* camera = scene.mainCamera();
  // With nothing to look through or draw on, the frame is the sky alone, or the plain clear colour
  // before the programs are ready.
  if (!ready_ || camera == nullptr || targetSize.x < 1.0f || targetSize.y < 1.0f) {
    BeginTarget(framebuffer, targetSize);
    if (ready_)
      DrawSky();
    return;
  }

  // Far-away boards (a cell a few pixels wide) draw coarse primitives and no shadows.
  const float pixelsPerUnit = camera->orthographic && camera->orthographicSize > 0.0f
                                  ? drawableSize.y / (2.0f * camera->orthographicSize)
                                  : drawableSize.y / 10.0f;
  // An orthographic size of 8 on 1280 pixels gives 1280 / 16 = 80 pixels a unit. A camera without
  // such a size is taken to show 10 units, which gives 128.
  const Detail detail = DetailForScale(pixelsPerUnit);
  const bool fine = detail == Detail::Fine;
  // Set before any upload or draw of the frame, as those reach the primitives' buffers through it.
  batches_ = &detailBatches_[static_cast<size_t>(detail)];
  const glm::mat4 viewProjection = CameraProjection(*camera, drawableSize) * CameraView(*camera);
  const Frustum frustum = FrustumOf(viewProjection);
  const bool boardMayDiffer = collector_.Collect(scene, list_, frustum, kShadowReach);
  // Runs after Collect has filled the list, and before the meshes are synced and the instances
  // culled and uploaded, so what it adds takes part in those steps.
  if (addMarks)
    addMarks(list_);
  // Besides a possible change in the scene, a new detail or the lack of any board so far calls for
  // a look. Update then decides whether there is a new mesh to upload.
  const bool lookAgain = boardMayDiffer || detail != boardDetail_ || board_.builds() == 0;
  if (lookAgain && board_.Update(collector_.board(), detail)) {
    UploadBoard();
    boardDetail_ = detail;
  }
  SyncMeshes();

  CullDrawList(list_, frustum, kShadowReach);
  PickBoardChunks(frustum);
  FitBoundsToView();
  // Needs the culled lists and the lowest point that PickBoardChunks has just found. From here on
  // the box list must keep its order, since shadowBoxes_ divides casters from floor.
  shadowBoxes_ = PutShadowlessBoxesLast(list_, boardLowest_);
  stats_.instances = list_.instanceCount();  // the board's pieces are kept apart
  // Uploaded only after culling and sorting: the draws address instances by their place in these
  // lists, so buffer and list must agree.
  for (size_t shape = 0; shape < kShapeCount; ++shape) {
    for (int set = 0; set < 2; ++set) {
      const auto& list = (set == 0 ? list_.opaque : list_.translucent)[shape];
      if (!list.empty())
        UploadInstances((*batches_)[shape], set, list.data(), list.size());
    }
  }

  // A camera looking straight down has no forward direction along the ground; the tiny amount
  // added below keeps normalize from dividing by zero.
  const Vec3 forward = camera->transform().forward();
  const Vec3 right = camera->transform().right();
  // The sun stands high behind the viewer's left shoulder, whichever way the camera looks: the
  // faces toward the viewer are lit and shadows fall up and to the right of what casts them.
  const glm::vec3 flatForward =
      glm::normalize(glm::vec3(forward.x, 0.0f, forward.z) + glm::vec3(1e-6f));
  // For a camera looking along +z this is (-0.45, 1, -0.55) made unit length, about (-0.37, 0.82,
  // -0.45): some 55 degrees above the ground, behind and to the left.
  const glm::vec3 sun = glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - 0.55f * flatForward -
                                       0.45f * glm::vec3(right.x, right.y, right.z));
  const glm::vec3 toViewer = -glm::vec3(forward.x, forward.y, forward.z);

  // Without a shadow pass nothing is in shadow (uShadowed is 0): the map holds another view.
  glm::mat4 lightViewProjection(1.0f);
  float shadowTexelWorld = 0.0f;
  // The second test fails when nothing at all is drawn, since the bounds then keep min above max.
  if (fine && list_.min.x <= list_.max.x) {
    const SunView sunView = FitSunView(list_.min, list_.max, sun, shadowSize_);
    lightViewProjection = sunView.viewProjection;
    shadowTexelWorld = sunView.texelWorld;
    UpdateShadowMap(sunView);
  }
  BeginTarget(framebuffer, targetSize);
  DrawLit(viewProjection, lightViewProjection, shadowTexelWorld, sun, toViewer, seconds);
  // After DrawLit, so that the marks lie over the finished picture and may take over the
  // translucent buffers.
  DrawOverlay(viewProjection);
}

}  // namespace rf
