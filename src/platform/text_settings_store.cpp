// The data of the web build: settings.txt and the level record levels.txt in the page's
// in-memory folder, which web/pre.js mirrors to the browser's local storage. The web build has no
// SQLite.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>

#include "platform/level_record_text.h"
#include "platform/services.h"

namespace rf {

namespace {

// The page's settings: settings.txt in the in-memory folder, which web/pre.js mirrors to local
// storage (and replaces when another tab saved). Every save reads the file again first, so a
// counter key adds this tab's change to what the other tabs saved.
class WebSettingsStore final : public SettingsStore {
 public:
  WebSettingsStore(std::filesystem::path folder, LogSink log)
      : file_(std::move(folder) / kOldSettingsFileName), log_(std::move(log)) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    known_ = Read();
    seen_ = known_;  // a counter changes from what the start found
  }
  // Reads see what other tabs saved (web/pre.js puts their file in place).
  bool HasKey(const std::string& key) const override { return Refreshed().count(key) > 0; }
  int GetInt(const std::string& key, int defaultValue) const override {
    const SettingsMap& known = Refreshed();
    const auto it = known.find(key);
    const int value = it == known.end() ? defaultValue : it->second;
    seen_[key] = value;
    return value;
  }
  void SetInt(const std::string& key, int value) override {
    if (!IsValidSettingsKey(key)) {
      if (log_)
        log_("settings: refusing key: a settings file cannot hold it");
      return;
    }
    SettingsMap now = Refreshed();
    const auto seen = seen_.find(key);
    const auto saved = now.find(key);
    if (counters_.count(key) > 0 && saved != now.end()) {
      const long long base = seen == seen_.end() ? 0 : seen->second;
      now[key] =
          static_cast<int>(std::clamp<long long>(saved->second + value - base, INT_MIN, INT_MAX));
    } else {
      now[key] = value;
    }
    if (std::FILE* out = std::fopen(file_.c_str(), "wb")) {
      const std::string text = SerializeSettings(now);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    known_ = std::move(now);
    seen_[key] = value;
  }
  std::vector<std::pair<std::string, int>> All() const override {
    const SettingsMap& known = Refreshed();
    return {known.begin(), known.end()};
  }
  void AddCounterKey(const std::string& key) { counters_.insert(key); }

 private:
  const SettingsMap& Refreshed() const {
    // A file lost or damaged meanwhile keeps what was known.
    for (const auto& [key, value] : Read())
      known_[key] = value;
    return known_;
  }
  SettingsMap Read() const {
    std::string text;
    if (std::FILE* in = std::fopen(file_.c_str(), "rb")) {
      char buffer[4096];
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
      std::fclose(in);
    }
    return ParseSettings(text).value_or(SettingsMap{});
  }

  std::filesystem::path file_;
  LogSink log_;
  mutable SettingsMap known_;
  mutable SettingsMap seen_;
  std::set<std::string> counters_;
};

}  // namespace

// The settings and the level record; each level event is written at once, and the page copies
// the folder to local storage after the frame it was written in.
DataFolderStore OpenDataFolderStore(const std::filesystem::path& folder, LogSink log,
                                    LogSink /*warn*/) {
  auto store = std::make_shared<WebSettingsStore>(folder, log);
  store->AddCounterKey("Coins");
  return {store, std::make_shared<TextLevelEventSink>(folder, std::move(log))};
}

// What --stats and the menu's stats panel read.
std::variant<StoredRecord, std::string> ReadStoredRecord(const std::filesystem::path& folder) {
  ParsedLevelRecord levels = ReadLevelRecordFile(folder);
  StoredRecord record;
  record.events = std::move(levels.events);
  record.damagedEvents = levels.damagedLines;
  record.coins = WebSettingsStore(folder, nullptr).GetInt("Coins", 0);
  return record;
}

}  // namespace rf
