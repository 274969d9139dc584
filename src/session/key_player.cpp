// Board play by keys.
#include "session/key_player.h"

#include <cmath>

#include "game/game_manager.h"
#include "rails/rails_placer.h"
#include "session/cell_pointer.h"

namespace rf {
namespace {

// Turns key presses into touches of the primary finger. BeforeFrame queues the new presses, plays
// from the front of the queue until a move has still to be seen by a physics step, then brings the
// held finger back over its cell. fingerCell_ is set when the keys touch down and cleared when the
// finger lifts; movedAtStep_ holds the step count that must pass before the next press plays.
constexpr size_t kMaxWaitingPresses = 32;

bool IsArrow(Key key) {
  return key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down;
}

bool PlaysBoard(Key key) {
  return IsArrow(key) || key == Key::Enter;
}

// Screen pixels run right and down.
Vec2 ScreenDirection(Key arrow) {
  switch (arrow) {
    case Key::Left:
      return {-1.0f, 0.0f};
    case Key::Right:
      return {1.0f, 0.0f};
    case Key::Up:
      return {0.0f, -1.0f};
    default:
      return {0.0f, 1.0f};
  }
}

// The head is the last rail placed; with no placer or an empty chain there is nothing to step
// from.
std::optional<Cell> ChainHead(const Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (placer == nullptr || placer->placedRails.empty())
    return std::nullopt;
  const PlacedRail& head = *placer->placedRails.back();
  return Cell{static_cast<int>(head.ClickX), static_cast<int>(head.ClickZ)};
}

}  // namespace

std::optional<Cell> NeighbourOnScreen(const Scene& scene, Cell from, Key key) {
  if (!IsArrow(key) || scene.mainCamera() == nullptr)
    return std::nullopt;
  const Vec2 want = ScreenDirection(key);
  const Vec2 origin = CellScreenPoint(scene, from.row, from.col);
  std::optional<Cell> best;
  float bestAlignment = 0.0f;  // a neighbour must lie at least partly the way asked
  // The board's edges are not tested here, so the result may lie outside the maze.
  for (const Cell step : {Cell{1, 0}, Cell{0, 1}, Cell{-1, 0}, Cell{0, -1}}) {
    const Cell to{from.row + step.row, from.col + step.col};
    const Vec2 point = CellScreenPoint(scene, to.row, to.col);
    const float dx = point.x - origin.x, dy = point.y - origin.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written this way round, the test also skips a length that is not a number.
    if (!(length > 0.0f))
      continue;
    // This is the cosine of the angle to the wanted direction: an offset of (30, -40) scores 0.8
    // for Up and 0.6 for Right.
    const float alignment = (dx * want.x + dy * want.y) / length;
    if (alignment > bestAlignment) {
      bestAlignment = alignment;
      best = to;
    }
  }
  return best;
}

void KeyboardPlayer::BeforeFrame(Scene& scene, TouchDriver& touches,
                                 const std::vector<Key>& presses) {
  for (Key key : presses) {
    // Once the queue is full, further presses are dropped and the older ones keep their order.
    if (PlaysBoard(key) && waiting_.size() < kMaxWaitingPresses)
      waiting_.push_back(key);
  }
  // The touch lands only now, so the wait for a physics step starts again from the present count;
  // steps run before it landed must not release the next press.
  if (landsNextFrame_) {
    landsNextFrame_ = false;
    movedAtStep_ = scene.time().fixedStepCount;
  }
  // The finger lifted by other means (a new maze's player, the window losing focus).
  if (fingerCell_ && !touches.IsDown(TouchDriver::kPrimary))
    fingerCell_.reset();
  // A move stamps the current step count, which ends the loop; Enter clears fingerCell_, so the
  // press after it can play in the same frame.
  while (!waiting_.empty() && !MovePending(scene)) {
    const Key key = waiting_.front();
    waiting_.pop_front();
    Play(scene, touches, key);
  }
  KeepOnCell(scene, touches);
}

bool KeyboardPlayer::MovePending(const Scene& scene) const {
  return fingerCell_.has_value() && scene.time().fixedStepCount == movedAtStep_;
}

void KeyboardPlayer::Play(Scene& scene, TouchDriver& touches, Key key) {
  if (key != Key::Enter) {
    StepToward(scene, touches, key);
    return;
  }
  if (fingerCell_) {
    touches.Up(TouchDriver::kPrimary);
    fingerCell_.reset();
  }
}

void KeyboardPlayer::StepToward(Scene& scene, TouchDriver& touches, Key arrow) {
  // A finger the keys did not put down (the mouse, the built-in player) keeps the board.
  if (!fingerCell_ && touches.IsDown(TouchDriver::kPrimary))
    return;
  // Stepping from the chain's head and not from the finger's cell means that a refused step does
  // not shift the next one.
  const std::optional<Cell> head = ChainHead(scene);
  if (!head)
    return;
  const std::optional<Cell> target = NeighbourOnScreen(scene, *head, arrow);
  if (!target)
    return;
  const Vec2 point = CellScreenPoint(scene, target->row, target->col);
  if (fingerCell_) {
    touches.Move(TouchDriver::kPrimary, point);
  } else {
    touches.Down(TouchDriver::kPrimary, point);
    // A pointer that is not yet at the point shows that the touch has not landed.
    landsNextFrame_ = !(scene.input().pointer == point);
  }
  fingerCell_ = target;
  movedAtStep_ = scene.time().fixedStepCount;
}

void KeyboardPlayer::KeepOnCell(const Scene& scene, TouchDriver& touches) const {
  if (!fingerCell_)
    return;
  // A following camera moves the board under a resting finger; the keys' finger moves with it.
  const Vec2 point = CellScreenPoint(scene, fingerCell_->row, fingerCell_->col);
  if (!(point == scene.input().pointer))
    touches.Move(TouchDriver::kPrimary, point);
}

}  // namespace rf
