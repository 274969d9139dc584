// Persistent settings: integer values by text key (coins, unlocked levels, volume, ...).
//
// The file store keeps everything in one text file, <folder>/settings.txt:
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
// Other files in the folder: settings.lock (advisory lock taken around every save; never
// removed), settings.txt.tmp (the save being written; renamed over settings.txt when complete)
// and settings.txt.bad, settings.txt.bad.2, ... (copies of damaged files, one per damaged
// version, kept before the first save replaces it, so that nothing a damaged file held is lost).
// A damaged file too large to write back whole loses, from the new file, the keys this game did
// not set, last in key order first, until it fits; its copy keeps them.
//
// A settings.txt that is not a regular file (a folder, a FIFO, a device) is never read or
// replaced, and nothing waits on it: the store keeps its values in memory.
//
// Saves are atomic and durable: the temporary file is written, fsync'ed, renamed over
// settings.txt and the folder is fsync'ed, so a crash at any moment leaves the old or the new
// file. Several games may share the folder: each save takes the lock, re-reads the file and
// merges (see MergePolicy). Keys are never removed, so a key missing from the file is taken as
// lost to damage: the store writes back the value it knows rather than drop it.
//
// Nothing here throws; problems go to the log sink as lines starting with "settings: ".
// A store object is meant for one thread.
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

struct stat;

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
  // Stored at once (persisted for the file store). Keys the file cannot hold are refused with a
  // log line (see IsValidSettingsKey).
  virtual void SetInt(const std::string& key, int value) = 0;
  // Every key with its value, sorted by key.
  virtual std::vector<std::pair<std::string, int>> All() const = 0;
};

// Keeps values in memory only: for tests and for when no folder can be used. Refuses the same
// keys as the file store so the game behaves the same on both.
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

// How a save merges a key with what another game wrote to the same folder meanwhile.
enum class MergePolicy {
  // The value being set is written as it is.
  LastWriterWins,
  // The change this game made is added to the value on disk now: written value =
  // (value on disk now) + (value being set - value this game last read or wrote for the key).
  // A counter key this game has never read counts from 0. If the key is on disk nowhere, the
  // value being set is written.
  Counter,
};

class FileSettingsStore final : public SettingsStore {
 public:
  // Creates the folder if missing and loads settings.txt. If the folder cannot be used the store
  // still works from memory, logs one warning on the first failed save and retries on every
  // later save. `warn` is told the first problem that keeps the store from its folder or its
  // file, once for the life of the store, so that the player hears of it without a log.
  FileSettingsStore(std::filesystem::path folder, LogSink log, LogSink warn = {});
  ~FileSettingsStore() override;
  FileSettingsStore(const FileSettingsStore&) = delete;
  FileSettingsStore& operator=(const FileSettingsStore&) = delete;

  // Reads see what other games saved: when settings.txt changed on disk since this store last
  // looked, it is re-read first. After a save, GetInt returns the merged value.
  bool HasKey(const std::string& key) const override;
  int GetInt(const std::string& key, int defaultValue = 0) const override;
  void SetInt(const std::string& key, int value) override;
  std::vector<std::pair<std::string, int>> All() const override;

  // Keys default to LastWriterWins. Set policies right after construction.
  void SetMergePolicy(const std::string& key, MergePolicy policy);

  const std::filesystem::path& StoreFile() const { return file_; }

 private:
  struct FileIdentity {  // tells whether settings.txt was replaced since we last read it
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  struct Pending {  // a change not yet saved
    MergePolicy policy = MergePolicy::LastWriterWins;
    std::int64_t delta = 0;  // Counter: sum of this game's changes
    int value = 0;           // the value last set
  };
  struct DiskFile;

  static FileIdentity IdentityOf(const struct stat& info);
  void HoldFile(int fd, const FileIdentity& id) const;

  std::optional<int> View(const std::string& key) const;
  void RefreshIfChanged() const;
  // Reads settings.txt (logging its problems once per version of the file) and folds what it
  // holds into disk_. Returns false if the file exists but cannot be read.
  bool ReadDisk(DiskFile& out) const;
  void Save();
  bool TrySave(std::string& error);
  bool BackUpDamagedFile(std::string& error);
  void NoteBackedUp(const FileIdentity& read);
  std::size_t LeaveOutUnsetKeysToFit(SettingsMap& values) const;
  bool WriteAtomically(const std::string& text, std::string& error);
  void SyncFolder();
  void Log(const std::string& line) const;
  // Logs the line and, the first time only, tells `warn_` too.
  void Warn(const std::string& line) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
  LogSink log_;
  LogSink warn_;
  std::map<std::string, MergePolicy> policies_;
  std::map<std::string, Pending> pending_;
  mutable SettingsMap disk_;  // what the file held when last read or saved
  mutable SettingsMap seen_;  // the value this game last read or wrote, per key
  mutable FileIdentity fileId_;
  // The file last read stays open, so a file replacing it cannot reuse its inode number and
  // look unchanged.
  mutable int heldFd_ = -1;
  mutable FileIdentity loggedId_;  // the file version whose problems were logged
  FileIdentity backedUpId_;        // the damaged file version already copied
  bool saveWarned_ = false;
  mutable bool playerWarned_ = false;
  bool syncWarned_ = false;
};

// Where the game keeps its data: $XDG_DATA_HOME/railflow, else $HOME/.local/share/railflow,
// else ./railflow-data.
std::filesystem::path DefaultDataFolder();
// The same from given variable values (null or empty = unset; a relative XDG_DATA_HOME is
// ignored, as the XDG rules say).
std::filesystem::path DataFolderFrom(const char* xdgDataHome, const char* home);

// True for keys a settings file can hold.
bool IsValidSettingsKey(std::string_view key);

// True for the names of the files the file store keeps in its folder: the settings file, its
// lock, its temporary save and the copies of damaged files.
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
