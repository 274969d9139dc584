// Helpers for tests of the coin counter and the analytics: a whole game on a data folder of its
// own, and a bare scene with just the lifecycle's events.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "content/game_session.h"
#include "game/analytics_controller.h"
#include "game/game_manager.h"
#include "game/ui_manager.h"
#include "platform/ui.h"
#include "support/temp_folder.h"

namespace rf::testing {

// The coin counter and the analytics controller as the default scene holds them; added here
// when the scene does not have them yet.
inline void EnsureGameFlowObjects(Scene& scene) {
  scene.Load([](Scene& s) {
    if (s.FindBehaviour<UIManager>() == nullptr) {
      AddUIManager(s, s.CreateObject("Coin Text")->AddBehaviour<TextLabel>());
    }
    if (s.FindBehaviour<AnalyticsController>() == nullptr) {
      if (GameManager* lifecycle = s.FindBehaviour<GameManager>()) {
        AddAnalyticsController(s, *lifecycle);
      }
    }
  });
}

// A whole game whose settings live in `folder`, as one launch of the game.
inline std::unique_ptr<GameSession> Launch(const std::filesystem::path& folder, uint64_t seed = 7) {
  SessionOptions options;
  options.seed = seed;
  options.dataDir = folder;
  auto session = std::make_unique<GameSession>(options);
  EnsureGameFlowObjects(session->scene());
  return session;
}

inline const std::string& CoinText(Scene& scene) {
  static const std::string none = "<no counter>";
  UIManager* counter = UIManager::Instance(scene);
  if (counter == nullptr || !counter->CoinsText)
    return none;
  return counter->CoinsText->text;
}

}  // namespace rf::testing
