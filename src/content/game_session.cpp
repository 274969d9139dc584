// Setting up a run: settings store, services, scene.
#include "content/game_session.h"

#include "content/default_scene.h"

#include <cstdio>

#include "platform/services.h"

namespace rf {

GameSession::GameSession(const SessionOptions& options) : options_(options) {
  auto write = [this](const std::string& line) {
    if (scene_) {
      scene_->log().Write(line);
    } else {
      earlyLog_.push_back(line);
    }
  };
  LogSink warn = options.warningSink;
  if (!warn)
    warn = [](const std::string& line) { std::fprintf(stderr, "railflow: %s\n", line.c_str()); };
  Services services;
  if (options.dataDir) {
    auto store = std::make_shared<FileSettingsStore>(*options.dataDir, write, warn);
    // Coins only ever go up: two games sharing a folder add up what each collected.
    store->SetMergePolicy("Coins", MergePolicy::Counter);
    services.settings = store;
  } else {
    services.settings = std::make_shared<MemorySettingsStore>(write);
  }
  services.urlOpener =
      options.urlOpener ? options.urlOpener : std::make_shared<RecordingUrlOpener>(write);
  scene_ = std::make_unique<Scene>(std::move(services), options.seed);
  if (options.logSink)
    scene_->log().SetSink(options.logSink);
  scene_->SetScreenSize(options.screenSize);
  scene_->log().Write("Seed " + std::to_string(options.seed));
  for (std::string& line : earlyLog_)
    scene_->log().Write(std::move(line));
  earlyLog_.clear();
  for (const auto& [key, value] : options.presets)
    scene_->settings().SetInt(key, value);
  AssembleDefaultScene(*scene_, {options.rows, options.cols});
}

}  // namespace rf
