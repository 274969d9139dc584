// Board framing for an orthographic camera.
#include "scenery/board_camera.h"

#include <algorithm>
#include <cmath>

#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

constexpr float kStartApproach = 1.25f;  // the train's back waits this far behind the start cell
constexpr float kFinishRun = 6.0f;       // the water's head stops 5.5 cells past the finish cell
constexpr float kDegToRad = 0.017453292519943295f;
// The cells a finger draws on come out a little larger than the fingertip, never smaller.
constexpr float kReachSpare = 1.01f;
// The closest a hand zoom goes, in cells of the closer view.
constexpr float kClosestZoom = 3.0f;
// How much more steeply a small board on a narrow screen may be looked at to be shown whole.
constexpr float kSteeperStep = 5.0f;
constexpr float kSteepestPitch = 75.0f;

bool FingerOnBoard(const InputState& input) {
  for (const Touch& touch : input.touches) {
    if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Cancelled)
      return true;
  }
  return false;
}

Vec2 Ground(Vec3 world) {
  return {world.x, world.z};
}

}  // namespace

bool BoardCamera::SameFraming(Vec2 screen) const {
  // Without a parent the placement depends on nothing but these values.
  return framed_ && !gameObject().parent().IsLive() && last_.rows == rows && last_.cols == cols &&
         last_.margin == margin && last_.heightMargin == heightMargin &&
         last_.minPitch == minPitch && last_.rayBudget == rayBudget &&
         last_.topReserve == topReserve && last_.bottomReserve == bottomReserve &&
         last_.screen == screen;
}

void BoardCamera::Frame() {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  RefreshFraming(*camera, screen);
  if (last_.cellPx >= minCellPx * pixelDensity) {
    following_ = false;
    ApplyWholeBoard(*camera);
    return;
  }
  if (!following_) {
    following_ = true;
    follow_ = FollowCamera{};
    FollowFrame start;
    start.newLevel = true;
    follow_.Step(start, Limits(screen), 0.0f);
  }
  // A finger that lands between two steps finds cells it can draw on at once.
  if (FingerOnBoard(scene().input())) {
    const Vec2 finger = GroundPoint(*camera, screen, scene().input().pointer);
    follow_.CatchFinger(finger, Limits(screen));
  }
  ApplyFollow(*camera, screen);
}

void BoardCamera::RefreshFraming(Camera& camera, Vec2 screen) {
  if (SameFraming(screen))
    return;
  const bool wasWhole = follow_.showingWholeBoard();
  FrameWholeBoard(camera, screen);
  if (!following_)
    return;
  // The screen or the strips changed: the whole board's view changes with them.
  if (wasWhole)
    follow_.ShowWhole(Limits(screen));
  ApplyFollow(camera, screen);
}

void BoardCamera::FrameWholeBoard(Camera& camera, Vec2 screen) {
  const float length = static_cast<float>(std::max(rows, 1));
  // Tilt more on long boards so that every cell stays within reach of the pointer's ray.
  const float needed = std::acos(std::min(1.0f, rayBudget / (length + 2.0f))) * 57.29578f;
  const float pitch = std::max(minPitch, needed);
  FrameWholeBoardAt(camera, screen, pitch);
  // A board held back by the cells' foreshortened height alone (a small board on a narrow
  // screen) is looked at more steeply, so that it can still be shown whole.
  auto fits = [&] { return last_.cellPx >= minCellPx * pixelDensity; };
  if (fits())
    return;
  for (float steeper = pitch + kSteeperStep; steeper <= kSteepestPitch; steeper += kSteeperStep) {
    FrameWholeBoardAt(camera, screen, steeper);
    if (fits())
      return;
  }
  FrameWholeBoardAt(camera, screen, pitch);  // none fits: the view follows at the first tilt
}

void BoardCamera::FrameWholeBoardAt(Camera& camera, Vec2 screen, float pitch) {
  const float length = static_cast<float>(std::max(rows, 1));
  const float width = static_cast<float>(std::max(cols, 1));
  const Quat rotation = AngleAxis(90.0f, Vec3::Up()) * AngleAxis(pitch, Vec3::Right());
  // What is framed: the board from the ground up to the wall tops and, beside the HUD's strips,
  // the vehicles' whole way from the train behind the start to the water's run past the finish.
  const bool stripsKept = topReserve > 0.0f || bottomReserve > 0.0f;
  const float low = stripsKept ? -0.5f - kStartApproach : -0.5f;
  const float high = stripsKept ? length - 0.5f + kFinishRun : length - 0.5f;
  const Vec3 center = stripsKept ? Vec3{(low + high) * 0.5f, 0.5f, (width - 1.0f) * 0.5f}
                                 : Vec3{(length - 1.0f) * 0.5f, 0.5f, (width - 1.0f) * 0.5f};
  const Vec3 forward = rotation * Vec3::Forward();
  const Vec3 right = rotation * Vec3::Right();
  const Vec3 up = rotation * Vec3::Up();

  float halfWidth = 0.0f, halfHeight = 0.0f, nearest = 0.0f;
  for (float x : {low, high}) {
    for (float z : {-0.5f, width - 0.5f}) {
      for (float y : {-0.5f, 1.5f}) {
        const Vec3 d = Vec3{x, y, z} - center;
        halfWidth = std::max(halfWidth, std::abs(Dot(d, right)));
        halfHeight = std::max(halfHeight, std::abs(Dot(d, up)));
        nearest = std::min(nearest, Dot(d, forward));
      }
    }
  }
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
  // The share of the screen's height left between the strips (never less than a fifth).
  const float clear =
      screen.y > 0.0f ? std::max(0.2f, 1.0f - (topReserve + bottomReserve) / screen.y) : 1.0f;
  // The strips are the room above and below: the board may reach right up to them.
  const float heightRoom = stripsKept ? 1.0f / clear : heightMargin;
  const float orthographicSize = std::max(halfHeight * heightRoom, halfWidth / aspect * margin);
  // Raised or lowered so that the board sits in the middle of the room between the strips.
  const float unitsPerPixel = screen.y > 0.0f ? 2.0f * orthographicSize / screen.y : 0.0f;
  const Vec3 lift = up * ((topReserve - bottomReserve) * 0.5f * unitsPerPixel);
  const float standOff = 4.0f - nearest;  // the nearest board point lies 4 units ahead
  const Vec3 position = center - forward * standOff + lift;
  framed_ = true;
  last_ = {
      rows,      cols,       margin,        heightMargin,     minPitch,
      rayBudget, topReserve, bottomReserve, screen,           rotation,
      position,  center,     pitch,         orthographicSize, standOff + length + width + 10.0f};
  ApplyWholeBoard(camera);
  last_.cellPx = MeasureView(camera, screen, 1.0f, rows, cols).cellPx;
}

void BoardCamera::ApplyWholeBoard(Camera& camera) const {
  camera.orthographic = true;
  camera.orthographicSize = last_.orthographicSize;
  transform().SetRotation(last_.rotation);
  transform().SetPosition(last_.position);
  camera.nearClip = 0.3f;
  camera.farClip = last_.farClip;
}

FollowLimits BoardCamera::Limits(Vec2 screen) const {
  const float tilt = std::sin(last_.pitch * kDegToRad);
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
  const float clear =
      screen.y > 0.0f ? std::max(0.2f, 1.0f - (topReserve + bottomReserve) / screen.y) : 1.0f;
  // The size of view whose cells are `cellPx` CSS pixels along their shorter on-screen edge.
  auto sizeFor = [&](float cellPx) { return screen.y * tilt / (2.0f * cellPx * pixelDensity); };
  FollowLimits limits;
  limits.wholeCenter = Ground(last_.center);
  limits.wholeSize = last_.orthographicSize;
  limits.reachSize = sizeFor(minCellPx * kReachSpare);
  limits.followSize = std::min(sizeFor(followCellPx), limits.reachSize);
  limits.closestSize = std::min(sizeFor(followCellPx * kClosestZoom), limits.followSize);
  limits.extentPerSize = {clear / tilt, aspect};
  limits.boardLow = {-0.5f - kStartApproach, -1.0f};
  limits.boardHigh = {static_cast<float>(rows) - 0.5f + kFinishRun, static_cast<float>(cols)};
  return limits;
}

void BoardCamera::ApplyFollow(Camera& camera, Vec2 screen) const {
  const float size = follow_.size();
  const Vec3 center{follow_.center().x, 0.5f, follow_.center().y};
  const Quat rotation = last_.rotation;
  const Vec3 forward = rotation * Vec3::Forward();
  const Vec3 up = rotation * Vec3::Up();
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
  // What the view can show: its nearest point lies 4 units ahead, as for the whole board.
  const float halfRows = 1.5f * size / std::sin(last_.pitch * kDegToRad) + 2.0f;
  const float halfCols = size * aspect + 2.0f;
  float nearest = 0.0f;
  for (float x : {-halfRows, halfRows}) {
    for (float z : {-halfCols, halfCols}) {
      for (float y : {-1.0f, 1.0f})
        nearest = std::min(nearest, Dot(Vec3{x, y, z}, forward));
    }
  }
  const float standOff = 4.0f - nearest;
  const float unitsPerPixel = screen.y > 0.0f ? 2.0f * size / screen.y : 0.0f;
  const Vec3 lift = up * ((topReserve - bottomReserve) * 0.5f * unitsPerPixel);
  camera.orthographic = true;
  camera.orthographicSize = size;
  transform().SetRotation(rotation);
  transform().SetPosition(center - forward * standOff + lift);
  camera.nearClip = 0.3f;
  camera.farClip = standOff + 2.0f * (halfRows + halfCols) + 10.0f;
}

FollowFrame BoardCamera::Watch(const Camera& camera, Vec2 screen) {
  FollowFrame frame;
  const InputState& input = scene().input();
  frame.fingerDown = FingerOnBoard(input);
  if (frame.fingerDown)
    frame.finger = GroundPoint(camera, screen, input.pointer);
  GameManager* lifecycle = GameManager::Instance(scene());
  if (lifecycle == nullptr)
    return frame;
  const uint64_t ends = lifecycle->OnWin.raisedCount() + lifecycle->OnLoose.raisedCount();
  if (lifecycle->OnStart.raisedCount() != startsSeen_) {
    startsSeen_ = lifecycle->OnStart.raisedCount();
    endsAtStart_ = ends;
    trainsAtStart_ = lifecycle->StartTrain.raisedCount();
    frame.newLevel = true;
  }
  frame.levelOver = ends > endsAtStart_;
  ObjectRef drill = scene().FindWithTag("Drill");
  const Vec3 drillAt = drill ? drill->transform().position() : drillSeen_;
  const bool drillMoved = drillAt != drillSeen_;
  drillSeen_ = drillAt;
  const GameObject* train = lifecycle->TrainSpawned.Get();
  const RailsPlacer* placer = lifecycle->railsPlacer.Get();
  if (lifecycle->StartTrain.raisedCount() > trainsAtStart_ && train != nullptr) {
    frame.subject = {FollowSubject::Kind::Water, Ground(train->transform().position())};
  } else if (drillMoved && !frame.fingerDown) {
    frame.subject = {FollowSubject::Kind::Drill, Ground(drillAt)};
  } else if (placer != nullptr && !placer->placedRails.empty()) {
    const PlacedRail& head = *placer->placedRails.back();
    frame.subject = {FollowSubject::Kind::Head, {head.ClickX, head.ClickZ}};
  }
  return frame;
}

template <class Move>
void BoardCamera::MoveKeepingPointer(Move move) {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  InputState& input = scene().input();
  const bool lifted = !FingerOnBoard(input);
  const Vec2 anchor = GroundPoint(*camera, screen, input.pointer);
  const Vec3 before = transform().position();
  const float sizeBefore = camera->orthographicSize;
  move();
  ApplyFollow(*camera, screen);
  if (!lifted || (transform().position() == before && camera->orthographicSize == sizeBefore))
    return;
  const Vec3 at = camera->WorldToScreenPoint({anchor.x, kBoardTopHeight, anchor.y}, screen);
  input.pointer = {at.x, at.y};
}

void BoardCamera::FixedUpdate() {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (!following_ || camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  RefreshFraming(*camera, screen);
  const FollowFrame frame = Watch(*camera, screen);
  const FollowLimits limits = Limits(screen);
  MoveKeepingPointer([&] { follow_.Step(frame, limits, scene().time().fixedDeltaTime); });
}

void BoardCamera::ZoomBy(float factor, Vec2 about) {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (!following_ || camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  const Vec2 ground = GroundPoint(*camera, screen, about);
  MoveKeepingPointer([&] { follow_.ZoomAbout(ground, factor, Limits(screen)); });
}

void BoardCamera::PanBy(Vec2 from, Vec2 to) {
  Camera* camera = gameObject().GetBehaviour<Camera>();
  if (!following_ || camera == nullptr)
    return;
  const Vec2 screen = scene().screenSize();
  const Vec2 a = GroundPoint(*camera, screen, from);
  const Vec2 b = GroundPoint(*camera, screen, to);
  MoveKeepingPointer([&] { follow_.PanBy({a.x - b.x, a.y - b.y}, Limits(screen)); });
}

}  // namespace rf
