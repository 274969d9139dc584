// A whole game scene for tests: step it frame by frame, drive a finger over cells, fix the maze.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "platform/touch_driver.h"
#include "rails/rails_placer.h"
#include "session/autoplayer.h"
#include "session/key_player.h"
#include "support/log_capture.h"

namespace rf::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

class Scenario {
 public:
  explicit Scenario(uint64_t seed = 7, int rows = 7, int cols = 7);

  Scene& scene() { return session_.scene(); }
  GameManager& game();
  RailsPlacer& placer();
  MapGenerator& builder();
  TouchDriver& touches() { return touches_; }

  // Runs frames of 1/60 s; input events given since the last step are seen in the first one.
  void Step(int frames = 1);
  void Down(Cell cell);
  void Move(Cell cell);
  void Up();
  // Touches the first cell, moves over the others (each held `framesPerCell` frames so that a
  // physics step samples it) and lifts the finger.
  void Draw(const std::vector<Cell>& cells, int framesPerCell = 3);
  // Runs frames with the built-in player's finger, as the headless runner does.
  void Play(Autoplayer& player, int frames);
  // Runs frames with the keys' player, as a run does: `presses` in the first of them.
  void PlayKeys(KeyboardPlayer& keys, const std::vector<Key>& presses, int frames = 3);
  // Replaces the level with one built from `rows` ('#' block, anything else open; the border
  // is always wall) whose finish is in `finishColumn`, with a fresh drill, train and chain.
  void UseMaze(const std::vector<std::string>& rows, int finishColumn);

  // Cells of the chain, in order.
  std::vector<Cell> ChainCells();
  // Counts of lines equal to `line` in the log since the scenario began.
  int LogCount(const std::string& line) const { return log_.Count(line); }
  // Every log line since the scenario began, in order.
  const std::vector<std::string>& LogLines() const { return log_.lines(); }

 private:
  LogCapture log_;  // before the session, which writes to it from its first line
  GameSession session_;
  TouchDriver touches_;
  bool framePending_ = false;
};

// Steps frame by frame until `done` holds; the number of frames stepped, or -1 after `limit`.
template <class Done>
int StepUntil(Scenario& s, Done done, int limit = 900) {
  for (int frame = 1; frame <= limit; ++frame) {
    s.Step();
    if (done())
      return frame;
  }
  return -1;
}

// Where the level's water pieces lie.
std::vector<Vec3> WaterPieces(Scene& scene);

}  // namespace rf::testing
