// The test scenario.
#include "support/scenario.h"

#include <algorithm>
#include <stdexcept>

#include "content/shapes.h"
#include "session/cell_pointer.h"

namespace rf::testing {
namespace {

// Drives a whole game session for tests, one frame at a time. Touch calls put input into the frame
// that is about to run, and the stepping calls then run it. `framePending_` links the two: the
// first touch after a step begins the input frame, later touches join it, and the next step clears
// the flag without beginning another. So a press and a move made with no step between them land in
// the same frame.
SessionOptions OptionsFor(uint64_t seed, int rows, int cols, LogCapture& log) {
  SessionOptions options;
  options.logSink = log.Sink();
  options.seed = seed;
  options.rows = rows;
  options.cols = cols;
  return options;
}

}  // namespace

Scenario::Scenario(uint64_t seed, int rows, int cols)
    : session_(OptionsFor(seed, rows, cols, log_)), touches_(session_.scene().input()) {}

GameManager& Scenario::game() {
  return *GameManager::Instance(scene());
}
RailsPlacer& Scenario::placer() {
  return *game().railsPlacer.Get();
}
MapGenerator& Scenario::builder() {
  return *game().generator.Get();
}

void Scenario::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Only the first pass can find the flag set, since it is cleared below; the remaining frames
    // begin with no new touches.
    if (!framePending_)
      touches_.BeginFrame();
    framePending_ = false;
    session_.Step(kFrame);
  }
}

void Scenario::Down(Cell cell) {
  if (!framePending_)
    touches_.BeginFrame();
  framePending_ = true;
  touches_.Down(TouchDriver::kPrimary, CellScreenPoint(scene(), cell.row, cell.col));
}

void Scenario::Move(Cell cell) {
  if (!framePending_)
    touches_.BeginFrame();
  framePending_ = true;
  touches_.Move(TouchDriver::kPrimary, CellScreenPoint(scene(), cell.row, cell.col));
}

void Scenario::Up() {
  if (!framePending_)
    touches_.BeginFrame();
  framePending_ = true;
  touches_.Up(TouchDriver::kPrimary);
}

// Takes one frame more than `cells.size() * framesPerCell`: four cells at 3 frames each run 12
// frames, and the lift runs in a 13th. An empty list still lifts and steps once.
void Scenario::Draw(const std::vector<Cell>& cells, int framesPerCell) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i == 0) {
      Down(cells[i]);
    } else {
      Move(cells[i]);
    }
    Step(framesPerCell);
  }
  Up();
  Step();
}

void Scenario::UseMaze(const std::vector<std::string>& rows, int finishColumn) {
  // A scene that has not run yet gets its first frame before its size is read and its level
  // replaced.
  if (scene().time().frameCount == 0)
    Step();
  const int rowCount = static_cast<int>(rows.size());
  // Only the first row's width is compared with the scene, so the other rows must be just as long.
  const int colCount = rowCount > 0 ? static_cast<int>(rows[0].size()) : 0;
  if (rowCount != game().length || colCount != game().height) {
    throw std::invalid_argument("UseMaze: the maze must have the scene's size");
  }
  MazeGrid grid(rowCount, colCount);
  for (int r = 0; r < rowCount; ++r) {
    for (int c = 0; c < colCount; ++c)
      grid.at(r, c) = rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#';
  }
  // Rebuild until the finish column comes up, as a level end routine would rebuild.
  for (int attempt = 0; attempt < 500; ++attempt) {
    builder().data = grid;
    // The old drill and chain go before the new level starts, so nothing of the previous attempt
    // stays in it.
    scene().Remove(scene().FindWithTag("Drill"));
    placer().placedRails.clear();
    game().StartNewGame(1);
    placer().placedRails.push_back(MakeStartRecord());
    // The finish column is not set here, only waited for; a column that never comes up ends in the
    // exception after 500 rebuilds.
    if (placer().endRail->ClickZ == static_cast<float>(finishColumn)) {
      Step();
      return;
    }
  }
  throw std::runtime_error("UseMaze: the finish column never came up");
}

void Scenario::Play(Autoplayer& player, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!framePending_)
      touches_.BeginFrame();
    framePending_ = false;
    // The player acts after the input frame begins and before the session steps, so its touches
    // count in this very frame.
    player.BeforeFrame(scene(), touches_);
    session_.Step(kFrame);
  }
}

void Scenario::PlayKeys(KeyboardPlayer& keys, const std::vector<Key>& presses, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!framePending_)
      touches_.BeginFrame();
    framePending_ = false;
    // Keys are passed on the first frame only: with 3 frames, the last two get an empty list.
    keys.BeforeFrame(scene(), touches_, i == 0 ? presses : std::vector<Key>{});
    session_.Step(kFrame);
  }
}

std::vector<Cell> Scenario::ChainCells() {
  std::vector<Cell> cells;
  for (const PlacedRailPtr& e : placer().placedRails) {
    cells.push_back({static_cast<int>(e->ClickX), static_cast<int>(e->ClickZ)});
  }
  return cells;
}

std::vector<Vec3> WaterPieces(Scene& scene) {
  std::vector<Vec3> found;
  for (ObjectRef o : scene.FindAllWithTag("Rail")) {
    // Other pieces may carry the "Rail" tag too, so the shape decides.
    if (o->appearance().shape == Shape::Water)
      found.push_back(o->transform().position());
  }
  return found;
}

}  // namespace rf::testing
