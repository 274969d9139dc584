// The level builder, its teardown and its debug view.
#include "maze/map_generator.h"

#include <array>
#include <string_view>

#include "rails/rails_placer.h"

namespace rf {

// What a level's build makes, counted from its grid before a cell is placed.
struct LevelCounts {
  size_t cells = 0;
  size_t ground = 0;
  size_t groundWithCoin = 0;  // the ground template puts a coin over every other cell
  size_t blocks = 0;
  size_t border = 0;
};

namespace {

// The teardown removes these, in this order.
constexpr std::array<std::string_view, 10> kLevelTags = {
    "Generated Block", "Drill",     "Bonus",      "train",      "Generated Ground", "Rail",
    "Finish Pos",      "Start Pos", "Wall Block", "PointMarker"};

bool IsInner(const MazeGrid& grid, int i, int j) {
  return i > 0 && i < grid.rows - 1 && j > 0 && j < grid.cols - 1;
}

LevelCounts CountsOf(const MazeGrid& grid) {
  LevelCounts counts;
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.cols; ++j) {
      if (!IsInner(grid, i, j)) {
        ++counts.border;
      } else if (grid.at(i, j) != 0) {
        ++counts.blocks;
      } else {
        ++counts.ground;
        counts.groundWithCoin += (i + j) % 2 == 0 ? 1 : 0;
      }
    }
  }
  counts.cells = counts.border + counts.blocks + counts.ground;
  return counts;
}

}  // namespace

void MapGenerator::Awake() {
  railsPlacer = scene().FindBehaviour<RailsPlacer>();
  dataGenerator = std::make_unique<MazeDataGenerator>(scene().random(), scene().log());
}

bool MapGenerator::CheckSize(int sizeRows, int sizeCols) {
  // The start cell is column 3 and the finish column needs room beside it: a smaller maze would
  // leave the rail chain without its start.
  if (sizeRows >= kMinRows && sizeCols >= kMinCols)
    return true;
  scene().log().Write("Maze too small to build: " + std::to_string(sizeRows) + " x " +
                      std::to_string(sizeCols));
  return false;
}

void MapGenerator::GenerateNewMaze(int sizeRows, int sizeCols, MazeBuild form) {
  if (!CheckSize(sizeRows, sizeCols))
    return;
  if (!railsPlacer.IsLive())
    railsPlacer = scene().FindBehaviour<RailsPlacer>();
  if (sizeRows % 2 == 0 && sizeCols % 2 == 0) {
    scene().log().Write("Odd numbers work better for dungeon size.");
  }
  DisposeOldMaze();
  // The old level's memory goes before the new one is built, so that one level is held at a
  // time. Nothing of the old level is held by the callers of a build.
  scene().FreeRemoved();
  // A rebuild reuses the current grid; one of another size (or none yet) cannot be reused.
  const bool reusable = data.rows == sizeRows && data.cols == sizeCols;
  if (form == MazeBuild::Fresh || !reusable) {
    data = dataGenerator->FromDimensions(sizeRows, sizeCols);
  }
  DisplayLevel(sizeRows, sizeCols);
}

void MapGenerator::DisposeOldMaze() {
  wallsPlaced.clear();
  for (std::string_view tag : kLevelTags)
    scene().RemoveAllWithTag(tag);
  scene().log().ClearConsole();
}

void MapGenerator::DisplayLevel(int rows, int cols) {
  // Open the ring of corridors just inside the border.
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (i == 1 || i == rows - 2 || j == 1 || j == cols - 2)
        data.at(i, j) = 0;
    }
  }
  const int finishColumn = scene().random().Range(1, cols - 2);
  scene().log().Write(std::to_string(finishColumn));

  RailsPlacer* placer = railsPlacer.Get();
  // Tags by number: a level tags thousands of cells with these few.
  Scene& s = scene();
  const TagNumber startTag = s.TagNumberOf("Start Pos"), finishTag = s.TagNumberOf("Finish Pos"),
                  groundTag = s.TagNumberOf("Generated Ground"),
                  blockTag = s.TagNumberOf("Generated Block"),
                  wallTag = s.TagNumberOf("Wall Block");
  ReserveFor(CountsOf(data));
  bool finishPlaced = false;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (i == 0 && j == 3) {
        PlaceGridObj(Rails, startTag, 0, 3);
        if (placer != nullptr)
          placer->placedRails.push_back(MakeStartRecord());
        continue;
      }
      if (!finishPlaced) {
        // The finish piece is placed instead of the first cell walked, (0, 0).
        auto finish = std::make_shared<PlacedRail>();
        finish->height = finish->ClickX = static_cast<float>(rows - 1);
        finish->width = finish->ClickZ = static_cast<float>(finishColumn);
        if (placer != nullptr)
          placer->endRail = std::move(finish);
        scene().log().Write("FINISH ");
        PlaceGridObj(EndRail, finishTag, rows - 1, finishColumn);
      } else if (IsInner(data, i, j)) {
        if (data.at(i, j) == 0) {
          PlaceGridObj(ground, groundTag, i, j);
        } else {
          PlaceGridObj(block, blockTag, i, j);
          wallsPlaced.push_back({static_cast<float>(i), static_cast<float>(j)});
        }
      } else {
        PlaceGridObj(Wall, wallTag, i, j);
      }
      finishPlaced = true;
    }
  }
}

void MapGenerator::ReserveFor(const LevelCounts& counts) {
  wallsPlaced.reserve(counts.blocks);
  // The scene's tables take room for the whole level at once: a big level's tables would
  // otherwise double on the way, holding two copies while they do. Past the cells and coins, the
  // room covers the finish piece's children and the vehicles made right after the build.
  constexpr size_t kFewMoreObjects = 64;
  Scene& s = scene();
  s.ReserveObjects(counts.cells + counts.groundWithCoin + kFewMoreObjects);
  s.ReserveTag(s.TagNumberOf("Generated Ground"), counts.ground);
  s.ReserveTag(s.TagNumberOf("Generated Block"), counts.blocks);
  s.ReserveTag(s.TagNumberOf("Wall Block"), counts.border);
  s.ReserveTag(s.TagNumberOf("Bonus"), counts.groundWithCoin);
}

void MapGenerator::PlaceGridObj(TemplateRef obj, TagNumber tag, int i, int b) {
  ObjectRef placed = scene().Instantiate(obj, {static_cast<float>(i), 0.0f, static_cast<float>(b)});
  if (GameObject* object = placed.Get())
    object->SetTag(tag);
}

std::string MapGenerator::DebugText() const {
  std::string text;
  for (int r = data.rows - 1; r >= 0; --r) {
    for (int c = 0; c < data.cols; ++c)
      text += data.at(r, c) == 0 ? "...." : "==";
    text += "\n";
  }
  return text;
}

void MapGenerator::OnOverlay(Overlay& overlay) {
  if (!showDebug)
    return;
  overlay.Label({20.0f, 20.0f, 500.0f, 500.0f}, DebugText());
}

}  // namespace rf
