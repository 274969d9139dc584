// Browser services through emscripten's JavaScript calls.
#include "web_services.h"

#include <emscripten.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The address goes to the browser as a string, never into script text. "noopener" keeps the
// new tab from reaching back into the game's page.
EM_JS(int, railflow_open_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (error) {
    return 0;
  }
});

EM_JS(void, railflow_sync_files, (), {
  if (Module.railflowSyncFiles)
    Module.railflowSyncFiles();
});

}  // namespace

namespace rf {

bool WebUrlOpener::Open(const std::string& url) {
  if (!IsOpenableWebAddress(url)) {
    if (log_)
      log_("Refused to open address: not an http or https address");
    return false;
  }
  if (railflow_open_tab(url.c_str()) == 0) {
    if (log_)
      log_("Could not start the web-address opener");
    return false;
  }
  return true;
}

void SyncSettingsToBrowser() {
  railflow_sync_files();
}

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
  }
  bool HasKey(const std::string& key) const override { return known_.count(key) > 0; }
  int GetInt(const std::string& key, int defaultValue) const override {
    const auto it = known_.find(key);
    const int value = it == known_.end() ? defaultValue : it->second;
    seen_[key] = value;
    return value;
  }
  void SetInt(const std::string& key, int value) override {
    if (!IsValidSettingsKey(key)) {
      if (log_)
        log_("settings: refusing key: a settings file cannot hold it");
      return;
    }
    SettingsMap now = Read();
    const auto seen = seen_.find(key);
    const auto saved = now.find(key);
    if (counters_.count(key) > 0 && saved != now.end()) {
      const long long base = seen == seen_.end() ? 0 : seen->second;
      now[key] =
          static_cast<int>(std::clamp<long long>(saved->second + value - base, INT_MIN, INT_MAX));
    } else {
      now[key] = value;
    }
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << SerializeSettings(now);
    known_ = std::move(now);
    seen_[key] = known_[key];
  }
  std::vector<std::pair<std::string, int>> All() const override {
    return {known_.begin(), known_.end()};
  }
  void AddCounterKey(const std::string& key) { counters_[key] = true; }

 private:
  SettingsMap Read() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSettings(text.str()).value_or(SettingsMap{});
  }

  std::filesystem::path file_;
  LogSink log_;
  SettingsMap known_;
  mutable SettingsMap seen_;
  std::map<std::string, bool> counters_;
};

}  // namespace

// The browser keeps no level record: only the settings.
DataFolderStore OpenDataFolderStore(const std::filesystem::path& folder, LogSink log,
                                    LogSink /*warn*/) {
  auto store = std::make_shared<WebSettingsStore>(folder, std::move(log));
  store->AddCounterKey("Coins");
  return {store, nullptr};
}

}  // namespace rf
