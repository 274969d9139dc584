// Keeps the main camera on the board, whatever the maze size and the screen's shape: the whole
// board when its cells are large enough for a fingertip there, else a closer view that follows
// the play (see follow_camera.h).
#pragma once

#include "platform/camera.h"
#include "scenery/board_view.h"
#include "scenery/follow_camera.h"

namespace rf {

class BoardCamera : public Behaviour {
 public:
  int rows = 7;  // scene value: the maze size to frame
  int cols = 7;
  float margin = 1.08f;       // extra room beside the board
  float heightMargin = 1.3f;  // room above and below it when no strips are kept for the HUD
  float minPitch = 55.0f;     // degrees below the horizon on small boards
  float rayBudget = 44.0f;    // the farthest board point stays this close to the screen plane
  // Strips along the screen's top and bottom edge (screen pixels) where the texts and buttons
  // are: the board, the train waiting behind the start and the water's run past the finish are
  // framed between them. Zero keeps the room of `heightMargin` instead.
  float topReserve = 0.0f;
  float bottomReserve = 0.0f;
  float pixelDensity = 1.0f;   // screen pixels per CSS pixel
  float minCellPx = 44.0f;     // a fingertip, in CSS pixels: no cell to draw on is smaller
  float followCellPx = 56.0f;  // the cells of a closer view, in CSS pixels

  void Awake() override { Frame(); }
  void FixedUpdate() override;
  void LateUpdate() override { Frame(); }
  // Places the camera: looking down toward +x (the finish at the top of a portrait screen).
  void Frame();

  // Whether the board is larger than the screen shows at a fingertip's cell size, so that the
  // view follows the play.
  bool following() const { return following_; }
  bool showingWholeBoard() const { return following_ && follow_.showingWholeBoard(); }
  // Whether the view is within half a cell of where it is heading.
  bool keepingUp() const { return !following_ || follow_.lag() < 0.5f; }
  // By hand, on a board the view follows: zoom by `factor` (above 1 shows more) about a screen
  // point, or move the view so that the ground under `from` comes under `to`.
  void ZoomBy(float factor, Vec2 about);
  void PanBy(Vec2 from, Vec2 to);

 private:
  // The whole board's placement and what it was worked out from: the same board on the same
  // screen gets the same placement again without the trigonometry.
  struct Framing {
    int rows = 0, cols = 0;
    float margin = 0.0f, heightMargin = 0.0f, minPitch = 0.0f, rayBudget = 0.0f;
    float topReserve = 0.0f, bottomReserve = 0.0f;
    Vec2 screen;
    Quat rotation;
    Vec3 position;
    Vec3 center;  // the board point in the middle of the room between the strips
    float pitch = 0.0f;
    float orthographicSize = 0.0f, farClip = 0.0f;
    float cellPx = 0.0f;
  };
  bool SameFraming(Vec2 screen) const;
  // Works the whole board's placement out again when what it depends on changed.
  void RefreshFraming(Camera& camera, Vec2 screen);
  void FrameWholeBoard(Camera& camera, Vec2 screen);
  void FrameWholeBoardAt(Camera& camera, Vec2 screen, float pitch);
  void ApplyWholeBoard(Camera& camera) const;
  FollowLimits Limits(Vec2 screen) const;
  void ApplyFollow(Camera& camera, Vec2 screen) const;
  FollowFrame Watch(const Camera& camera, Vec2 screen);
  // Keeps the pointer of a lifted finger over the same ground while the view moves: the rails
  // placer tests the pointer every step, so the board sliding under it would lay rail.
  template <class Move>
  void MoveKeepingPointer(Move move);

  bool framed_ = false;
  Framing last_;
  bool following_ = false;
  FollowCamera follow_;
  uint64_t startsSeen_ = 0;
  uint64_t endsAtStart_ = 0;
  uint64_t trainsAtStart_ = 0;
  Vec3 drillSeen_;
};

}  // namespace rf
