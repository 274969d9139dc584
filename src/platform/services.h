// Services of the platform the game talks to: settings, web addresses, analytics, social.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/settings_store.h"

namespace rf {

// Opens web addresses with the platform's handler. Only http and https addresses are opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the address was handed to the platform; a refused one is reported in the log.
  virtual bool Open(const std::string& url) = 0;
};

// An http or https address with a host and no spaces or control characters.
bool IsOpenableWebAddress(const std::string& url);

// Hands the address as one argument to the desktop's opener (xdg-open), never through a shell.
class DesktopUrlOpener final : public UrlOpener {
 public:
  explicit DesktopUrlOpener(LogSink log) : log_(std::move(log)) {}
  ~DesktopUrlOpener() override { ReapFinishedOpeners(); }
  bool Open(const std::string& url) override;

 private:
  void ReapFinishedOpeners();
  LogSink log_;
  std::vector<int> openers_;  // process ids of openers not yet reaped
};

// Keeps the addresses it was asked to open (headless runs and tests).
class RecordingUrlOpener final : public UrlOpener {
 public:
  explicit RecordingUrlOpener(LogSink log = {}) : log_(std::move(log)) {}
  bool Open(const std::string& url) override;
  std::vector<std::string> opened;

 private:
  LogSink log_;
};

// One moment of a level, as the analytics record keeps it.
struct LevelEventRecord {
  std::string event;  // "started", "won" or "lost"
  std::uint64_t seed = 0;
  int rows = 0;
  int cols = 0;
  int chainLength = 0;        // rails laid at that moment
  double gameTime = 0.0;      // seconds of game time
  std::int64_t wallTime = 0;  // seconds since 1970
  // Why a "lost" level was lost: "crossed" or "dead_end"; none for the other events.
  std::optional<std::string> reason;
  bool operator==(const LevelEventRecord&) const = default;
};

// Where the analytics client keeps its record of levels.
class LevelEventSink {
 public:
  virtual ~LevelEventSink() = default;
  virtual void Record(const LevelEventRecord& event) = 0;
  // Forgets every level recorded so far (the player reset their progress).
  virtual void Clear() {}
  // A good moment to make the record durable (a level just ended).
  virtual void Checkpoint() {}
};

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  // Analytics that keep no level record ignore it.
  virtual void RecordLevelEvent(const LevelEventRecord& /*event*/) {}
  // Forgets the level record kept so far, if any.
  virtual void ForgetLevelEvents() {}
};

class SocialClient {
 public:
  virtual ~SocialClient() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init() = 0;
  virtual void ActivateApp() = 0;
};

// Local stand-ins: they keep what was asked of them and talk to no network.
// Keeps the level record in `record` when there is one (the data folder's database).
class LocalAnalyticsClient final : public AnalyticsClient {
 public:
  explicit LocalAnalyticsClient(std::shared_ptr<LevelEventSink> record = {})
      : record_(std::move(record)) {}
  void Initialize() override { ++initializeCalls; }
  bool initialized() const override { return initializeCalls > 0; }
  void RecordLevelEvent(const LevelEventRecord& event) override;
  void ForgetLevelEvents() override;
  int initializeCalls = 0;
  int recordedEvents = 0;

 private:
  std::shared_ptr<LevelEventSink> record_;
};

class LocalSocialClient final : public SocialClient {
 public:
  bool IsInitialized() const override { return initCalls > 0; }
  void Init() override { ++initCalls; }
  void ActivateApp() override { ++activations; }
  int initCalls = 0;
  int activations = 0;
};

struct Services {
  std::shared_ptr<SettingsStore> settings;
  std::shared_ptr<UrlOpener> urlOpener;
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<SocialClient> social;
};

// What a data folder keeps: the settings and the level record (null where the build keeps
// none). The desktop build opens its database (platform/sqlite_store.cpp), the web build a text
// file the page mirrors to the browser's storage (platform/text_settings_store.cpp).
struct DataFolderStore {
  std::shared_ptr<SettingsStore> settings;
  std::shared_ptr<LevelEventSink> levelEvents;
};
// Counter keys ("Coins") add up what every game sharing the folder saved.
DataFolderStore OpenDataFolderStore(const std::filesystem::path& folder, LogSink log, LogSink warn);

// What a data folder holds for the statistics, read without changing anything.
struct StoredRecord {
  std::vector<LevelEventRecord> events;  // oldest first
  int coins = 0;                         // the stored coin count ("Coins")
  std::size_t damagedEvents = 0;         // lines of the web build's record that were skipped
};
// Reads the data folder; a folder with nothing saved yet is an empty record. The desktop build
// gives the reason, one line, for a railflow.db that is not a regular file, not a database or
// fails SQLite's quick check (nothing is moved aside or repaired).
std::variant<StoredRecord, std::string> ReadStoredRecord(const std::filesystem::path& folder);

// Fills in every service left empty with its local, in-memory form.
Services WithLocalDefaults(Services services);

}  // namespace rf
