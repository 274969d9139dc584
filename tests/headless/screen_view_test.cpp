// The headless game on the screen it is told of: the state's view says how large the cells are
// in CSS pixels and which rows and columns show.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/headless_run.h"

namespace rf {
namespace {

struct View {
  float cellPx = 0.0f;
  int firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
};

View ViewIn(const std::string& state) {
  View view;
  const size_t at = state.find("\"view\":{");
  EXPECT_NE(at, std::string::npos) << state.substr(0, 200);
  if (at == std::string::npos)
    return view;
  const int read =
      std::sscanf(state.c_str() + at, "\"view\":{\"cell_px\":%f,\"rows\":[%d,%d],\"cols\":[%d,%d]}",
                  &view.cellPx, &view.firstRow, &view.lastRow, &view.firstCol, &view.lastCol);
  EXPECT_EQ(read, 5) << state.substr(at, 100);
  return view;
}

class ScreenView : public ::testing::Test {
 protected:
  std::string State(std::vector<std::string> args) {
    return testing::RunHeadlessState(std::move(args), folder.path() / "state.json");
  }
  testing::TempFolder folder{"railflow-screen"};
};

TEST_F(ScreenView, ASmallBoardShowsWholeWithItsCellsInCssPixels) {
  const View plain = ViewIn(State({"--seed", "3", "--frames", "1"}));
  EXPECT_EQ(plain.firstRow, 0);
  EXPECT_EQ(plain.lastRow, 6);
  EXPECT_EQ(plain.firstCol, 0);
  EXPECT_EQ(plain.lastCol, 6);
  EXPECT_GE(plain.cellPx, 44.0f);
  // The same screen at twice the density has the same cells in CSS pixels.
  const View dense = ViewIn(State({"--seed", "3", "--frames", "1", "--screen", "720x1280@2"}));
  EXPECT_NEAR(dense.cellPx, plain.cellPx, 0.01f);
}

TEST_F(ScreenView, ALargeBoardOnAPhoneShowsAPartAtAFingertipsSize) {
  // At the first frame the whole board shows; a second and a half later the view is on the start.
  const View whole = ViewIn(State(
      {"--seed", "3", "--frames", "1", "--rows", "31", "--cols", "31", "--screen", "390x844@3"}));
  EXPECT_EQ(whole.lastRow - whole.firstRow, 30);
  EXPECT_LT(whole.cellPx, 44.0f);
  const View part = ViewIn(State(
      {"--seed", "3", "--frames", "120", "--rows", "31", "--cols", "31", "--screen", "390x844@3"}));
  EXPECT_GE(part.cellPx, 44.0f);
  EXPECT_EQ(part.firstRow, 0);
  EXPECT_LT(part.lastRow, 30);
  EXPECT_LE(part.firstCol, 3);  // the start cell is in view
  EXPECT_GE(part.lastCol, 3);
  EXPECT_LT(part.lastCol - part.firstCol, 30);
}

TEST_F(ScreenView, ScriptPointsAreCheckedAgainstTheScreenGiven) {
  const auto script = folder.path() / "point.txt";
  std::ofstream(script) << "1 pointer 1100 2500\n";
  auto refused = ParseOptions({"--headless", "--script", script.string()});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(refused));
  EXPECT_EQ(RunHeadless(std::get<RunOptions>(refused)), 2);  // outside 720 x 1280
  const std::string state =
      State({"--seed", "3", "--frames", "2", "--screen", "390x844@3", "--script", script.string()});
  EXPECT_NE(state.find("\"frame\":2"), std::string::npos);
}

}  // namespace
}  // namespace rf
