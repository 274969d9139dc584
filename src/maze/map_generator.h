// The level builder: turns a maze grid into the level's scene objects and rail records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "maze/maze_data_generator.h"
#include "maze/maze_grid.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "rails/placed_rail.h"

namespace rf {

class RailsPlacer;
struct LevelCounts;

// A block cell of the level: its row and column, whole numbers kept as the rail records keep
// theirs. A block's record is no more than its cell, so a big level keeps eight bytes a block.
struct BlockCell {
  float ClickX = 0.0f;  // the cell's row
  float ClickZ = 0.0f;  // the cell's column
};

// Which form of build GenerateNewMaze runs.
enum class MazeBuild { Fresh, Rebuild };

class MapGenerator : public Behaviour {
 public:
  // The smallest maze built. A 3-row maze is one corridor walled only by the border, which the
  // drill's dead-end check does not count: a chain run to a corridor's end would wait there for
  // good. From 4 rows every cell the chain can reach has a next cell or ends the level.
  static constexpr int kMinRows = 4;
  static constexpr int kMinCols = 5;

  bool showDebug = false;  // draw the grid as text on the overlay
  TemplateRef ground = nullptr;
  TemplateRef block = nullptr;
  TemplateRef Wall = nullptr;
  TemplateRef Rails = nullptr;    // rail piece of the start cell
  TemplateRef EndRail = nullptr;  // rail piece of the finish cell
  Ref<RailsPlacer> railsPlacer;   // looked up at creation
  // One record per block cell of the current level, in the order they were built (row by row);
  // emptied by the teardown.
  std::vector<BlockCell> wallsPlaced;
  MazeGrid data;  // the current level's grid
  std::unique_ptr<MazeDataGenerator> dataGenerator;

  void Awake() override;
  void OnOverlay(Overlay& overlay) override;

  // Fresh: tear down, make a new grid, build. Rebuild: tear down, build again from `data`.
  void GenerateNewMaze(int sizeRows, int sizeCols, MazeBuild form = MazeBuild::Fresh);
  // True when a maze of this size can be built; logs the refusal otherwise.
  bool CheckSize(int sizeRows, int sizeCols);
  // Removes every object of the level by its tags.
  void DisposeOldMaze();
  // The debug view's text: the grid from the last row down to row 0.
  std::string DebugText() const;

 private:
  void DisplayLevel(int rows, int cols);
  // Room for the level about to be built, in the records and the scene's tables.
  void ReserveFor(const LevelCounts& counts);
  void PlaceGridObj(TemplateRef obj, TagNumber tag, int i, int b);
};

}  // namespace rf
