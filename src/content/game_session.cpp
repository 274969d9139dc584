// Setting up a run: settings store, services, scene.
#include "content/game_session.h"

#include "content/default_scene.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>

#include "game/game_manager.h"
#include "platform/services.h"
#include "rails/rails_placer.h"

namespace rf {

namespace {

// Tells the analytics client of every level started, won and lost. The listeners only read the
// scene, so nothing the game logs or shows changes.
void RecordLevelEvents(Scene& scene) {
  GameManager* lifecycle = GameManager::Instance(scene);
  AnalyticsClient* analytics = scene.services().analytics.get();
  // The constructor sets a client only when there is a data folder; with a null one no listener is
  // bound.
  if (lifecycle == nullptr || analytics == nullptr)
    return;
  // Shared, because each of the three listeners holds its own copy of the lambda, and a win or
  // loss must clear the mark a start has set. A second start at time 0 is dropped; a win at 12.5
  // puts back -1, so a start at 12.5 still counts.
  auto lastStart = std::make_shared<double>(-1.0);
  auto record = [&scene, analytics, lastStart, rows = lifecycle->length,
                 cols = lifecycle->height](const char* event) {
    const double now = scene.time().time;
    const bool started = std::string_view(event) == "started";
    // The first frame builds a maze and at once a second one in its place: one level starts.
    if (started && now == *lastStart)
      return;
    *lastStart = started ? now : -1.0;
    // Looked up at each event, not captured, so no pointer to the placer is held between events;
    // without one the chain length is 0.
    const RailsPlacer* placer = scene.FindBehaviour<RailsPlacer>();
    LevelEventRecord e;
    e.event = event;
    e.seed = scene.random().seed();  // the menu's daily maze seeds it afresh
    e.rows = rows;
    e.cols = cols;
    e.chainLength = placer != nullptr ? static_cast<int>(placer->placedRails.size()) : 0;
    e.gameTime = now;
    e.wallTime = static_cast<std::int64_t>(std::time(nullptr));
    const GameManager* game = GameManager::Instance(scene);
    if (std::string_view(event) == "lost" && game != nullptr)
      e.reason = LevelResultName(game->CurrentLoss().result);
    analytics->RecordLevelEvent(e);
  };
  const ObjectRef owner = lifecycle->objectRef();
  lifecycle->OnStart.BindWithScene(owner, [record] { record("started"); });
  lifecycle->OnWin.BindWithScene(owner, [record] { record("won"); });
  lifecycle->OnLoose.BindWithScene(owner, [record] { record("lost"); });
}

}  // namespace

GameSession::GameSession(const SessionOptions& options) : options_(options) {
  // Works on both sides of the scene's creation: until scene_ is set, lines wait in earlyLog_, and
  // from then on they go straight to the scene's log.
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
    DataFolderStore store = OpenDataFolderStore(*options.dataDir, write, warn);
    services.settings = std::move(store.settings);
    services.analytics = std::make_shared<LocalAnalyticsClient>(std::move(store.levelEvents));
  } else {
    services.settings = std::make_shared<MemorySettingsStore>(write);
  }
  services.urlOpener =
      options.urlOpener ? options.urlOpener : std::make_shared<RecordingUrlOpener>(write);
  scene_ = std::make_unique<Scene>(std::move(services), options.seed);
  // The sink goes in before the first write, otherwise it would miss the seed line and the held
  // lines that follow it.
  if (options.logSink)
    scene_->log().SetSink(options.logSink);
  scene_->SetScreenSize(options.screenSize);
  scene_->log().Write("Seed " + std::to_string(options.seed));
  for (std::string& line : earlyLog_)
    scene_->log().Write(std::move(line));
  earlyLog_.clear();
  // Written after the store is opened, so a preset replaces a stored value of the same key; of two
  // presets with one key, the later stands.
  for (const auto& [key, value] : options.presets)
    scene_->settings().SetInt(key, value);
  AssembleDefaultScene(*scene_, {options.rows, options.cols, options.pixelDensity});
  // Has to follow the assembly, which creates the lifecycle it looks up, and come before the first
  // step, whose maze build raises the first start.
  RecordLevelEvents(*scene_);
}

}  // namespace rf
