// Tells a window test where the HUD puts the banner and where a cell of a seed's first maze is,
// on a window of the given size (density 1), as the window frames the board.
//
//   railflow_hud_probe SEED WIDTH HEIGHT ROW COL
//
// Output (window pixels): "banner_row TOP BOTTOM", "cell X Y" (the centre of the cell's top),
// "menu_button X Y" (a point inside the Menu button) and "menu_close X Y" (the middle of the
// open menu's Close button).
#include <cstdio>
#include <cstdlib>

#include "content/game_session.h"
#include "frontend/core/hud_layout.h"
#include "session/cell_pointer.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: railflow_hud_probe SEED WIDTH HEIGHT ROW COL\n");
    return 2;
  }
  rf::SessionOptions options;
  options.seed = std::strtoull(argv[1], nullptr, 10);
  options.screenSize = {std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)};
  rf::GameSession game(options);
  rf::KeepBoardClearOfHud(game.scene(), options.screenSize, 1.0f);
  game.Step(1.0f / 60.0f);
  game.Step(1.0f / 60.0f);
  const rf::HudStrips strips = rf::HudStripsFor(options.screenSize, 1.0f);
  const float bottom = strips.top - strips.margin;
  std::printf("banner_row %.0f %.0f\n", bottom - strips.banner, bottom);
  const rf::Vec2 cell = rf::CellScreenPoint(game.scene(), std::atoi(argv[4]), std::atoi(argv[5]));
  std::printf("cell %.0f %.0f\n", cell.x, cell.y);
  const float ui = rf::UiScale(options.screenSize, 1.0f);
  const float rowMiddle = (strips.top - strips.banner - strips.margin) * 0.5f;
  std::printf("menu_button %.0f %.0f\n", rf::HudMargin(ui) + 20.0f, rowMiddle);
  const rf::HudRect close = rf::LayOutMenu(options.screenSize, 1.0f, rf::kMainMenuRows).close;
  std::printf("menu_close %.0f %.0f\n", (close.min.x + close.max.x) * 0.5f,
              (close.min.y + close.max.y) * 0.5f);
  return 0;
}
