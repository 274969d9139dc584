// What the board shows the player about the path and about the game's answers: the drawn track
// and its head, a refused move, the invitation to draw on, a lost level's cell and a won level's
// burst. Read from the scene after each frame without changing it; the window and the page draw
// the same marks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontend/core/draw_list.h"
#include "platform/scene.h"
#include "rails/placed_rail.h"

namespace rf {

class DrillController;

struct BoardCell {
  int row = 0;
  int col = 0;
  bool operator==(const BoardCell&) const = default;
};

// One step between neighbouring cells: (+1, 0) is one row on.
struct BoardStep {
  int rows = 0;
  int cols = 0;
  bool operator==(const BoardStep&) const = default;
};

// A finger on the board: one touch that has not ended.
bool FingerOnBoard(const InputState& input);

// Notices the cells the rails placer refuses while a finger is on the board.
class RefusalWatch {
 public:
  // The cell refused since the last call, if the finger was on the board. The first call only
  // takes the placer's measure.
  std::optional<BoardCell> Watch(Scene& scene);

 private:
  std::optional<uint64_t> seen_;
};

// What the board shows this frame.
struct BoardFeedbackView {
  // The drawn path still ahead of the drill, cell by cell in the chain's order, ending at the
  // head. Empty when the drill has nothing left to drive.
  std::vector<BoardCell> track;
  std::optional<BoardCell> head;  // the chain's last cell, while the path may still grow
  BoardStep headDirection{1, 0};  // the way the chain entered its head
  float headPulse = 0.0f;         // 0 at rest, up to 1 at a refusal or an invitation's peak

  std::optional<BoardCell> refused;  // the cell of the last refused move, while it flashes
  float refusedFlash = 0.0f;         // 1 at the refusal, down to 0

  // The drill waits at the head with no finger on the board: arrows toward the free cells.
  bool inviting = false;
  std::vector<BoardStep> inviteArrows;

  // The way on that a bought hint shows, from the cell after the head, while it is shown.
  std::vector<BoardCell> hint;

  std::optional<BoardCell> lossCell;  // where the level was lost, during the wait after it
  float lossSeconds = 0.0f;           // since the loss

  std::optional<Vec3> winBurst;  // the water mill, just after a win
  float winSeconds = 0.0f;       // since the win
};

class BoardFeedback {
 public:
  static constexpr float kRefusalSeconds = 0.5f;
  static constexpr float kLossSeconds = 4.0f;  // the wait before the next maze
  static constexpr float kWinBurstSeconds = 1.5f;
  static constexpr float kInvitePulseHertz = 1.2f;

  // Reads the scene after a frame's step.
  void Watch(Scene& scene);
  const BoardFeedbackView& view() const { return view_; }
  // Whether this frame's watch saw a refused move.
  bool refusedNow() const { return refusedNow_; }

 private:
  void WatchPath(Scene& scene, double now);
  void WatchRefusal(Scene& scene, double now);
  void WatchOutcomes(Scene& scene, double now);
  const std::vector<BoardStep>& InviteArrows(const Scene& scene, const DrillController& drill,
                                             const RailChain& chain);

  BoardFeedbackView view_;
  // The open neighbours of the head the waiting drill was last seen at: they change only when the
  // chain grows or another drill (a new level) waits, so a long wait scans the board once.
  struct InviteKey {
    ObjectRef drill;
    BoardCell head;
    size_t chainSize = 0;
    bool operator==(const InviteKey&) const = default;
  };
  std::optional<InviteKey> inviteKey_;
  std::vector<BoardStep> inviteArrows_;
  RefusalWatch refusals_;
  bool refusedNow_ = false;
  double refusedAt_ = 0.0;
  std::optional<int> won_, lost_;
  double wonAt_ = 0.0, lostAt_ = 0.0;
  std::optional<uint64_t> lossMaze_;  // how many mazes had been started at the loss shown
  bool lossShown_ = false;
};

// The open cells next to `head` the chain can take without crossing itself: placeable ground
// not on the chain yet.
std::vector<BoardStep> OpenNeighbours(const Scene& scene, BoardCell head);

// The view's marks, onto the list's overlay: drawn over the board, in order.
void AddBoardFeedback(const BoardFeedbackView& view, DrawList& list);

}  // namespace rf
