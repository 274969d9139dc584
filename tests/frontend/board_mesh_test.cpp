// The static board merged into one mesh: no face that the board never shows, and built again only
// when a new level is.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "frontend/core/board_mesh.h"
#include "frontend/core/draw_list.h"
#include "support/scenario.h"

namespace rf {
namespace {

const glm::vec4 kGrey{0.5f, 0.5f, 0.55f, 1.0f};
const glm::vec4 kGreen{0.4f, 0.7f, 0.3f, 1.0f};

DrawInstance Piece(glm::vec3 centre, glm::vec3 size, glm::vec4 color = kGrey) {
  return {glm::scale(glm::translate(glm::mat4(1.0f), centre), size), color};
}
// A border wall and a ground cell of the board at (row, column), sized as the game's own.
DrawInstance Wall(int row, int column) {
  return Piece({row, 0.2f, column}, {1.0f, 1.4f, 1.0f});
}
DrawInstance Ground(int row, int column) {
  return Piece({row, 0.0f, column}, {0.98f, 1.0f, 0.98f}, kGreen);
}

struct FaceOnPlane {
  int axis;
  float sign, plane;
};

// Triangles of the mesh lying in the plane `axis` = `plane` and facing `sign` along it.
size_t TrianglesOn(const BoardMesh& board, FaceOnPlane face) {
  size_t n = 0;
  const ShapeMesh& mesh = board.mesh;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const MeshVertex& v = mesh.vertices[mesh.indices[i]];
    const float along[3] = {v.position.x, v.position.y, v.position.z};
    const float normal[3] = {v.normal.x, v.normal.y, v.normal.z};
    if (std::abs(along[face.axis] - face.plane) < 1e-4f && normal[face.axis] * face.sign > 0.5f)
      ++n;
  }
  return n;
}

TEST(BoardMesh, TouchingWallsHideTheFacesBetweenThemAndNoBottomIsKept) {
  BoardMesh board;
  BuildBoardMesh({Wall(0, 0), Wall(0, 1)}, Detail::Fine, board);
  EXPECT_EQ(TrianglesOn(board, {2, 1.0f, 0.5f}), 0u);    // the first wall's side toward the second
  EXPECT_EQ(TrianglesOn(board, {2, -1.0f, 0.5f}), 0u);   // the second's toward the first
  EXPECT_EQ(TrianglesOn(board, {1, -1.0f, -0.5f}), 0u);  // bottoms
  EXPECT_EQ(TrianglesOn(board, {1, 1.0f, 0.9f}), 4u);    // both tops
  // Two tops and three sides each: 16 triangles, where two whole boxes are 24.
  EXPECT_EQ(board.triangleCount(), 16u);
}

TEST(BoardMesh, ASideShowsOnlyAboveALowerNeighbourThatTouchesIt) {
  BoardMesh board;
  const DrawInstance block = Piece({0.0f, 0.3f, 0.0f}, {1.0f, 1.6f, 1.0f});
  const DrawInstance ground = Piece({0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, kGreen);
  BuildBoardMesh({block, ground}, Detail::Fine, board);
  ASSERT_EQ(TrianglesOn(board, {2, 1.0f, 0.5f}), 2u);
  EXPECT_EQ(TrianglesOn(board, {2, -1.0f, 0.5f}), 0u);  // the ground's side is covered whole
  float lowest = 1e9f;
  for (const MeshVertex& v : board.mesh.vertices) {
    if (std::abs(v.position.z - 0.5f) < 1e-4f && v.normal.z > 0.5f)
      lowest = std::min(lowest, v.position.y);
  }
  EXPECT_FLOAT_EQ(lowest, 0.5f);  // the block's side starts at the ground's top
}

// A ground cell inside a ring of eight walls: near, the cell keeps its gap to the walls and all
// its sides; far, it fills its cell, its sides are hidden and like faces in a row become one.
TEST(BoardMesh, ASmallBoardHasAKnownTriangleCount) {
  std::vector<DrawInstance> pieces;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      pieces.push_back(row == 1 && column == 1 ? Ground(row, column) : Wall(row, column));
  }
  struct Case {
    Detail detail;
    size_t triangles;
  };
  for (const Case& c :
       {Case{Detail::Fine, 58u}, Case{Detail::Coarse, 26u}, Case{Detail::Tiny, 26u}}) {
    BoardMesh board;
    BuildBoardMesh(pieces, c.detail, board);
    EXPECT_EQ(board.triangleCount(), c.triangles) << static_cast<int>(c.detail);
    ASSERT_EQ(board.chunks.size(), 1u);
    EXPECT_EQ(board.chunks[0].indexCount, board.mesh.indices.size());
  }
}

TEST(BoardMesh, ABigBoardIsCutIntoChunksThatCoverItsTriangles) {
  std::vector<DrawInstance> pieces;
  for (int row = 0; row < 40; ++row) {
    for (int column = 0; column < 20; ++column)
      pieces.push_back(Ground(row, column));
  }
  BoardMesh board;
  BuildBoardMesh(pieces, Detail::Fine, board);
  ASSERT_EQ(board.chunks.size(), 3u * 2u);  // 16 cells a side
  uint32_t next = 0;
  for (const BoardChunk& chunk : board.chunks) {
    EXPECT_EQ(chunk.firstIndex, next);
    next += chunk.indexCount;
    EXPECT_LE(chunk.max.x - chunk.min.x, 16.0f);
    EXPECT_LE(chunk.max.z - chunk.min.z, 16.0f);
  }
  EXPECT_EQ(next, board.mesh.indices.size());
}

TEST(BoardCache, BuildsAgainOnlyWhenThePiecesOrTheDetailChange) {
  BoardCache cache;
  std::vector<DrawInstance> pieces = {Wall(0, 0), Wall(0, 1)};
  EXPECT_TRUE(cache.Update(pieces, Detail::Fine));
  EXPECT_FALSE(cache.Update(pieces, Detail::Fine));
  EXPECT_TRUE(cache.Update(pieces, Detail::Coarse));
  pieces[1].color.r = 0.9f;
  EXPECT_TRUE(cache.Update(pieces, Detail::Coarse));
  EXPECT_FALSE(cache.Update(pieces, Detail::Coarse));
  EXPECT_EQ(cache.builds(), 3);
}

TEST(BoardCache, ReleasedGeometryKeepsTheChunksAndComesBackWithTheNextBuild) {
  std::vector<DrawInstance> pieces;
  for (int row = 0; row < 40; ++row)
    pieces.push_back(Ground(row, 0));
  BoardCache cache;
  ASSERT_TRUE(cache.Update(pieces, Detail::Fine));
  const size_t indices = cache.mesh().mesh.indices.size();
  const size_t chunks = cache.mesh().chunks.size();
  cache.ReleaseGeometry();
  EXPECT_TRUE(cache.mesh().mesh.vertices.empty());
  EXPECT_EQ(cache.mesh().mesh.vertices.capacity(), 0u);
  EXPECT_EQ(cache.mesh().chunks.size(), chunks);
  EXPECT_EQ(cache.mesh().chunks.back().firstIndex + cache.mesh().chunks.back().indexCount, indices);
  EXPECT_FALSE(cache.Update(pieces, Detail::Fine));  // the same board: nothing to upload again
  pieces.push_back(Ground(40, 0));
  ASSERT_TRUE(cache.Update(pieces, Detail::Fine));
  EXPECT_GT(cache.mesh().mesh.indices.size(), indices);
}

const std::vector<std::string> kOpenMaze = {
    "#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######",
};

// Drawing a chain and the drill driving it leave the board as it was built; a new maze does not.
TEST(BoardCache, APlayedLevelKeepsItsBoardAndANewLevelBuildsItAgain) {
  testing::Scenario s(7);
  s.Step(2);
  DrawList list;
  BoardCache cache;
  auto frame = [&] {
    CollectFrameDraws(s.scene(), list);
    return cache.Update(list.board, Detail::Fine);
  };
  EXPECT_TRUE(frame());
  // Every cell of the 7 x 7 board, the start and the finish among them, and the first cell's wall
  // drawn once more.
  EXPECT_EQ(list.board.size(), 50u);
  s.Draw({{0, 3}, {1, 3}, {1, 2}, {2, 2}, {3, 2}});
  for (int i = 0; i < 120; ++i) {
    s.Step();
    EXPECT_FALSE(frame()) << "frame " << i;
  }
  s.UseMaze(kOpenMaze, 3);
  s.Step();
  EXPECT_TRUE(frame());
  EXPECT_EQ(cache.builds(), 2);
}

}  // namespace
}  // namespace rf
