// One run of the game: the services, the scene and the default content, ready to step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "platform/services.h"

namespace rf {

struct SessionOptions {
  uint64_t seed = 1;
  int rows = 7;
  int cols = 7;
  // Folder of the settings store; empty keeps the settings in memory only.
  std::optional<std::filesystem::path> dataDir;
  // Values written to the settings store before the scene loads.
  std::vector<std::pair<std::string, int>> presets;
  std::shared_ptr<UrlOpener> urlOpener;  // null: addresses are only recorded
  Vec2 screenSize{720.0f, 1280.0f};
  float pixelDensity = 1.0f;  // screen pixels per CSS pixel
  // Called with every debug-log line as it is written.
  std::function<void(const std::string&)> logSink;
  // Told, once per run, of a problem the player should hear of even without a log: a data
  // folder or settings file that cannot be used. Null: printed on standard error.
  std::function<void(const std::string&)> warningSink;
};

class GameSession {
 public:
  explicit GameSession(const SessionOptions& options);

  Scene& scene() { return *scene_; }
  const SessionOptions& options() const { return options_; }
  void Step(float deltaTime) { scene_->Step(deltaTime); }

 private:
  SessionOptions options_;
  std::vector<std::string> earlyLog_;  // settings problems found before the scene exists
  std::unique_ptr<Scene> scene_;
};

}  // namespace rf
