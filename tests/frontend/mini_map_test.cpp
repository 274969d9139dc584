// The mini-map of a followed board: in the bottom strip's right corner, the whole maze, the
// chain and the part in view; none for a board shown whole.
#include <gtest/gtest.h>

#include <memory>

#include "content/game_session.h"
#include "frontend/core/hud_layout.h"
#include "frontend/core/mini_map.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

std::unique_ptr<GameSession> Game(int side, Vec2 window) {
  SessionOptions options;
  options.seed = 11;
  options.rows = options.cols = side;
  options.screenSize = window;
  auto game = std::make_unique<GameSession>(options);
  KeepBoardClearOfHud(game->scene(), window, 1.0f);
  for (int i = 0; i < 120; ++i)  // past the whole board at the level's start
    game->Step(1.0f / 60.0f);
  return game;
}

TEST(MiniMap, OnlyABoardTheCameraFollowsHasOne) {
  const Vec2 window{720, 1280};
  auto small = Game(7, window);
  EXPECT_FALSE(DescribeMiniMap(small->scene(), window, HudStripsFor(window, 1.0f), 8.0f).shown);
  auto large = Game(31, window);
  EXPECT_TRUE(DescribeMiniMap(large->scene(), window, HudStripsFor(window, 1.0f), 8.0f).shown);
}

TEST(MiniMap, ItShowsTheMazeTheChainAndTheViewInsideTheBottomStrip) {
  for (Vec2 window : {Vec2{390, 844}, Vec2{1920, 1080}}) {
    auto game = Game(31, window);
    const HudStrips strips = HudStripsFor(window, 1.0f);
    const MiniMap map = DescribeMiniMap(game->scene(), window, strips, 8.0f);
    ASSERT_TRUE(map.shown);
    EXPECT_GE(map.frame.min.y, window.y - strips.bottom);
    EXPECT_LE(map.frame.max.y, window.y);
    EXPECT_LE(map.frame.max.x, window.x);
    EXPECT_GT(map.frame.min.x, window.x * 0.5f);  // the right corner
    // The border row is one wall across the whole map.
    ASSERT_FALSE(map.walls.empty());
    EXPECT_FLOAT_EQ(map.walls.front().min.x, map.frame.min.x);
    EXPECT_FLOAT_EQ(map.walls.front().max.x, map.frame.max.x);
    EXPECT_FLOAT_EQ(map.walls.front().max.y, map.frame.max.y);
    const RailsPlacer& placer = *GameManager::Instance(game->scene())->railsPlacer.Get();
    EXPECT_EQ(map.chain.size(), placer.placedRails.size());
    // The view is a part of the map, at its bottom (the start row).
    float low = 1e9f, high = -1e9f;
    for (Vec2 corner : map.view) {
      EXPECT_GE(corner.x, map.frame.min.x);
      EXPECT_LE(corner.x, map.frame.max.x);
      low = std::min(low, corner.y);
      high = std::max(high, corner.y);
    }
    EXPECT_LT(high - low, (map.frame.max.y - map.frame.min.y) * 0.8f);
    EXPECT_FLOAT_EQ(high, map.frame.max.y);
  }
}

TEST(MiniMap, ItKeepsClearOfTheButtonsInItsStrip) {
  const Vec2 window{390, 844};
  auto game = Game(31, window);
  const HudStrips strips = HudStripsFor(window, 1.0f);
  const float line = window.y - strips.bottom;
  const HudRect hint{{340, line + 4}, {386, window.y - 4}};
  const HudRect more{{140, line + 4}, {248, window.y - 4}};
  const MiniMap map = DescribeMiniMap(game->scene(), window, strips, 8.0f, {hint, more});
  ASSERT_TRUE(map.shown);
  EXPECT_LE(map.frame.max.x, hint.min.x - 8.0f);
  EXPECT_GE(map.frame.min.x, more.max.x + 8.0f);
  const HudRect all{{0, line}, {window.x, window.y}};
  EXPECT_FALSE(DescribeMiniMap(game->scene(), window, strips, 8.0f, {all}).shown);
}

bool IsWallCell(const MazeGrid& grid, int row, int col) {
  return row == 0 || col == 0 || row == grid.rows - 1 || col == grid.cols - 1 ||
         grid.at(row, col) != 0;
}

// Whether the point lies in one of the map's wall rectangles.
bool OnAWall(const MiniMap& map, Vec2 p) {
  for (const MiniRect& wall : map.walls) {
    if (p.x > wall.min.x && p.x < wall.max.x && p.y > wall.min.y && p.y < wall.max.y)
      return true;
  }
  return false;
}

// A maze with cells smaller than a dot of the map: every dot's centre shows the cell under it,
// as the cells drawn one by one would, in a few rectangles per dot row instead of one per run
// of cells.
TEST(MiniMap, AMazeOfCellsSmallerThanADotIsShownDotByDot) {
  const Vec2 window{720, 1280};
  auto game = Game(201, window);
  const MiniMap map = DescribeMiniMap(game->scene(), window, HudStripsFor(window, 1.0f), 8.0f);
  ASSERT_TRUE(map.shown);
  const MazeGrid& grid = GameManager::Instance(game->scene())->generator->data;
  const float width = map.frame.max.x - map.frame.min.x;
  const float height = map.frame.max.y - map.frame.min.y;
  const float cell = width / static_cast<float>(grid.cols);
  ASSERT_LT(cell, kSmallestDot);
  const int across = static_cast<int>(width / kSmallestDot);
  const int down = static_cast<int>(height / kSmallestDot);
  EXPECT_LE(map.walls.size(), static_cast<size_t>(down * (across + 1) / 2));
  for (int y = 0; y < down; y += 3) {
    for (int x = 0; x < across; x += 2) {
      const float fromRight = (static_cast<float>(x) + 0.5f) * width / static_cast<float>(across);
      const float fromTop = (static_cast<float>(y) + 0.5f) * height / static_cast<float>(down);
      const Vec2 centre{map.frame.max.x - fromRight, map.frame.max.y - fromTop};
      const int col = static_cast<int>(fromRight / cell), row = static_cast<int>(fromTop / cell);
      ASSERT_EQ(OnAWall(map, centre), IsWallCell(grid, row, col)) << "dot " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace rf
