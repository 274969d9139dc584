// Persistent settings: integer values by text key (coins, unlocked levels, volume, ...).
//
// The desktop game keeps them in its database (platform/sqlite_store.h). Older versions kept
// them in one text file, <folder>/settings.txt, which the database imports once and the web
// build still writes (platform/text_settings_store.cpp):
//
//   railflow-settings 1
//   Coins=12
//   level_count=30
//
// - The first line is exactly "railflow-settings 1" (format version 1).
// - Then one "key=value" line per key, sorted by key (byte order), every line ending in '\n'.
// - A key is 1 to 128 bytes of printable ASCII (0x21..0x7E) other than '='.
// - A value is a 32-bit signed decimal integer: an optional '-' and digits, nothing else.
// - The whole file is at most 64 KiB; anything past that is not read.
//
// Nothing here throws; problems go to the log sink as lines starting with "settings: ".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rf {

using LogSink = std::function<void(const std::string&)>;  // writes one debug-log line
using SettingsMap = std::map<std::string, int>;

inline constexpr std::size_t kMaxSettingsKeyLength = 128;
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;
inline constexpr std::string_view kSettingsHeader = "railflow-settings 1";

class SettingsStore {  // what the game sees
 public:
  virtual ~SettingsStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
  // Stored at once (committed, for the database). Keys a settings file cannot hold are refused
  // with a log line (see IsValidSettingsKey).
  virtual void SetInt(const std::string& key, int value) = 0;
  // Every key with its value, sorted by key.
  virtual std::vector<std::pair<std::string, int>> All() const = 0;
};

// Keeps values in memory only: for tests and for when no folder can be used. Refuses the same
// keys as the database store so the game behaves the same on both.
class MemorySettingsStore final : public SettingsStore {
 public:
  explicit MemorySettingsStore(LogSink log = {});
  bool HasKey(const std::string& key) const override;
  int GetInt(const std::string& key, int defaultValue = 0) const override;
  void SetInt(const std::string& key, int value) override;
  std::vector<std::pair<std::string, int>> All() const override;

 private:
  SettingsMap values_;
  LogSink log_;
};

// How a save merges a key with what another game saved to the same folder meanwhile.
enum class MergePolicy {
  // The value being set is written as it is.
  LastWriterWins,
  // The change this game made is added to the value on disk now: written value =
  // (value on disk now) + (value being set - value this game last read or wrote for the key).
  // A counter key this game has never read counts from 0. If the key is on disk nowhere, the
  // value being set is written.
  Counter,
};

inline constexpr const char* kOldSettingsFileName = "settings.txt";

// Where the game keeps its data: $XDG_DATA_HOME/railflow, else $HOME/.local/share/railflow,
// else ./railflow-data.
std::filesystem::path DefaultDataFolder();
// The same from given variable values (null or empty = unset; a relative XDG_DATA_HOME is
// ignored, as the XDG rules say).
std::filesystem::path DataFolderFrom(const char* xdgDataHome, const char* home);

// True for keys a settings file can hold.
bool IsValidSettingsKey(std::string_view key);

// True for the names of the files the settings stores keep in a data folder: the database, its
// write-ahead log, shared memory and journal, the copies of damaged databases (with their own
// logs), and the text settings file of older versions with its temporary save, lock and copies.
bool IsSettingsStoreFileName(std::string_view name);

// Reads the text of a settings file; never fails on any bytes. Damage does not stop the reader:
// each problem is appended to `problems` (a short line naming the line number, without the
// "settings: " prefix; at most about 20 are listed) and every valid line is kept. Returns
// nullopt only for a file of another format version, none of which can be trusted.
std::optional<SettingsMap> ParseSettings(std::string_view text,
                                         std::vector<std::string>* problems = nullptr);
// The text of a settings file holding `values`; keys must be valid.
std::string SerializeSettings(const SettingsMap& values);

}  // namespace rf
