// The HUD's strips and the board framed between them, on phones, windows and wide screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "frontend/core/hud_layout.h"
#include "platform/camera.h"

namespace rf {
namespace {

struct Screen {
  Vec2 window;  // window units: CSS pixels on the page
  float density;
};

const Screen kScreens[] = {
    {{390, 844}, 3.0f},   {{844, 390}, 3.0f},   {{720, 1280}, 1.0f}, {{1280, 720}, 1.0f},
    {{1920, 1080}, 1.0f}, {{1080, 1920}, 1.0f}, {{360, 640}, 2.0f},  {{2560, 1080}, 1.0f},
};

std::string Describe(const Screen& screen, int size = 0) {
  return std::to_string(size) + " cells on " + std::to_string(screen.window.x) + " x " +
         std::to_string(screen.window.y) + " at density " + std::to_string(screen.density);
}

TEST(HudLayout, ButtonsAreAFingertipTallAndDenseScreensKeepTheirTextsReadable) {
  for (const Screen& screen : kScreens) {
    EXPECT_GE(ButtonHeight(UiScale(screen.window, screen.density)), 44.0f) << Describe(screen);
  }
  EXPECT_FLOAT_EQ(UiScale({300, 600}, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(UiScale({300, 600}, 3.0f), 0.6f);
  EXPECT_FLOAT_EQ(UiScale({1440, 2560}, 3.0f), 2.0f);  // a large screen is not held back
}

// Buttons and texts of every size the HUD draws, at any anchor, lie inside their strip.
TEST(HudLayout, EveryItemLiesInsideItsStrip) {
  const Vec2 anchors[] = {{0.0f, 0.0f}, {0.5f, 0.04f}, {0.9f, 0.04f}, {0.5f, 0.95f}, {1.0f, 1.0f}};
  for (const Screen& screen : kScreens) {
    const float ui = UiScale(screen.window, screen.density);
    const HudStrips strips = HudStripsFor(screen.window, screen.density);
    const float heights[] = {ButtonHeight(ui), kLabelSize * kLargestLabelScale * 1.2f * ui,
                             kLabelSize * ui, kMonoSize * ui};
    for (Vec2 anchor : anchors) {
      for (float height : heights) {
        const Vec2 at = HudItemOrigin(anchor, screen.window, {120.0f, height}, strips, 4.0f);
        if (anchor.y < 0.5f) {
          EXPECT_GE(at.y, 0.0f) << Describe(screen);
          EXPECT_LE(at.y + height, strips.top) << Describe(screen);
        } else {
          EXPECT_GE(at.y, screen.window.y - strips.bottom) << Describe(screen);
          EXPECT_LE(at.y + height, screen.window.y) << Describe(screen);
        }
      }
    }
  }
}

// The board, the train waiting behind the start and the water's run past the finish, projected
// to the window, stay on screen and out of both strips.
TEST(HudLayout, NoStripCoversTheBoardOrTheVehiclesWay) {
  for (const Screen& screen : kScreens) {
    for (int size : {7, 15, 31}) {
      SessionOptions options;
      options.seed = 7;
      options.rows = options.cols = size;
      options.screenSize = {screen.window.x * screen.density, screen.window.y * screen.density};
      auto game = std::make_unique<GameSession>(options);
      KeepBoardClearOfHud(game->scene(), screen.window, screen.density);
      game->Step(1.0f / 60.0f);
      const Camera& camera = *game->scene().mainCamera();
      const float length = static_cast<float>(size);
      float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
      for (float x : {-1.75f, length + 5.5f}) {  // the train's back to the water's head
        for (float z : {-0.5f, length - 0.5f}) {
          for (float y : {-0.5f, 1.5f}) {
            const Vec3 p = camera.WorldToScreenPoint({x, y, z}, options.screenSize);
            top = std::min(top, p.y / screen.density);
            bottom = std::max(bottom, p.y / screen.density);
            left = std::min(left, p.x / screen.density);
            right = std::max(right, p.x / screen.density);
          }
        }
      }
      const HudStrips strips = HudStripsFor(screen.window, screen.density);
      EXPECT_GE(top, strips.top - 0.5f) << Describe(screen, size);
      EXPECT_LE(bottom, screen.window.y - strips.bottom + 0.5f) << Describe(screen, size);
      EXPECT_GE(left, 0.0f) << Describe(screen, size);
      EXPECT_LE(right, screen.window.x) << Describe(screen, size);
    }
  }
}

// The banner row sits in the top strip under the row of texts and buttons: a banner of any
// length is a fingertip tall, stays inside the window and the strip and covers no item of the row.
TEST(HudLayout, BannersLieInTheTopStripUnderItsRow) {
  for (const Screen& screen : kScreens) {
    const float ui = UiScale(screen.window, screen.density);
    const HudStrips strips = HudStripsFor(screen.window, screen.density);
    const float rowItem = std::max(ButtonHeight(ui), kLabelSize * kLargestLabelScale * 1.2f * ui);
    const Vec2 anchors[] = {{0.0f, 0.0f}, {0.5f, 0.04f}, {0.9f, 0.04f}};
    for (float textWidth : {10.0f, 300.0f, 5000.0f}) {
      const HudRect banner = BannerRect(screen.window, strips, ui, textWidth);
      EXPECT_GE(banner.height(), kMinButtonHeight) << Describe(screen);
      EXPECT_GE(banner.min.x, 0.0f) << Describe(screen);
      EXPECT_LE(banner.max.x, screen.window.x) << Describe(screen);
      EXPECT_GT(banner.min.y, 0.0f) << Describe(screen);
      EXPECT_LE(banner.max.y, strips.top) << Describe(screen);
      EXPECT_NEAR((banner.min.x + banner.max.x) * 0.5f, screen.window.x * 0.5f, 0.5f);
      for (Vec2 anchor : anchors) {
        const Vec2 at = HudItemOrigin(anchor, screen.window, {120.0f, rowItem}, strips, 4.0f);
        const HudRect item{at, {at.x + 120.0f, at.y + rowItem}};
        EXPECT_FALSE(banner.Overlaps(item)) << Describe(screen);
      }
    }
  }
}

// The bottom strip's buttons keep their order, lie inside the strip and the window, a fingertip
// tall, the first and the last at the margins, none over another, whatever their widths.
TEST(HudLayout, TheBottomRowSpreadsItsButtonsWithoutOverlap) {
  const std::vector<std::vector<float>> rows = {
      {120.0f}, {64.0f, 130.0f, 58.0f}, {70.0f, 60.0f, 131.0f, 66.0f}, {300.0f, 300.0f, 300.0f}};
  for (const Screen& screen : kScreens) {
    const float ui = UiScale(screen.window, screen.density);
    const HudStrips strips = HudStripsFor(screen.window, screen.density);
    for (const std::vector<float>& widths : rows) {
      const std::vector<HudRect> row = LayOutBottomRow(screen.window, strips, ui, widths);
      ASSERT_EQ(row.size(), widths.size());
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_GE(row[i].height(), kMinButtonHeight - 0.01f) << Describe(screen);
        EXPECT_GE(row[i].min.y, screen.window.y - strips.bottom) << Describe(screen);
        EXPECT_LE(row[i].max.y, screen.window.y) << Describe(screen);
        EXPECT_GE(row[i].min.x, 0.0f) << Describe(screen);
        EXPECT_LE(row[i].max.x, screen.window.x + 0.01f) << Describe(screen);
        if (i > 0) {
          EXPECT_GE(row[i].min.x, row[i - 1].max.x) << Describe(screen) << " button " << i;
        }
      }
      if (row.size() > 1) {
        EXPECT_NEAR(row.front().min.x, HudMargin(ui), 0.01f) << Describe(screen);
        EXPECT_NEAR(row.back().max.x, screen.window.x - HudMargin(ui), 0.01f) << Describe(screen);
      } else {
        EXPECT_NEAR(row[0].min.x + row[0].max.x, screen.window.x, 0.01f) << Describe(screen);
      }
    }
  }
}

// The menu's title, close button and rows: each a fingertip tall, inside the panel, the panel
// inside the window, none over another, however many rows a page of the menu has.
TEST(HudLayout, MenuRowsAreAFingertipTallAndFitTheWindow) {
  for (const Screen& screen : kScreens) {
    for (int count : {1, 7, 12}) {
      const MenuLayout menu = LayOutMenu(screen.window, screen.density, count);
      const HudRect whole{{0.0f, 0.0f}, screen.window};
      ASSERT_EQ(menu.rows.size(), static_cast<size_t>(count));
      std::vector<HudRect> items = menu.rows;
      items.push_back(menu.title);
      items.push_back(menu.close);
      for (size_t i = 0; i < items.size(); ++i) {
        const HudRect& item = items[i];
        EXPECT_GE(item.height(), kMinButtonHeight - 0.01f) << Describe(screen, count);
        EXPECT_GE(item.width(), kMinButtonHeight) << Describe(screen, count);
        EXPECT_TRUE(menu.panel.Contains(item.min) && menu.panel.Contains(item.max))
            << Describe(screen, count) << " item " << i;
        for (size_t j = 0; j < i; ++j)
          EXPECT_FALSE(item.Overlaps(items[j]))
              << Describe(screen, count) << " items " << i << " and " << j;
      }
      EXPECT_TRUE(whole.Contains(menu.panel.min) && whole.Contains(menu.panel.max))
          << Describe(screen, count);
    }
  }
}

}  // namespace
}  // namespace rf
