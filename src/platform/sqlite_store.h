// The game's data on the desktop: one SQLite database, <folder>/railflow.db, holding the
// integer settings and the record of levels played.
//
//   settings(key TEXT PRIMARY KEY, value INTEGER)      one row per key
//   level_events(id, event, seed, rows, cols, chain_length, game_time, wall_time, reason)
//                                            reason: why a level was lost, else NULL; a database
//                                            made before it had the column gains it on opening
//
// Every change is committed at once (WAL, synchronous = NORMAL): a killed game loses nothing it
// saved; a power cut may lose the last commits since a checkpoint. Several games may share the
// folder: a Counter key ("Coins") is written as the value in the database plus this game's
// change since it last read the key, inside one transaction, so no coin is lost; other keys take
// the last value written.
//
// A railflow.db that is not a database, or fails SQLite's quick check, is moved aside once as
// railflow.db.bad (then .bad.2, ...) and a fresh database takes its place. A railflow.db that is
// a FIFO, a device or a folder is never opened: the store keeps its values in memory. On the
// first start (no railflow.db, or an empty one) the settings.txt of older versions, if the
// folder holds one, is imported once and left in place.
//
// Nothing here throws; problems go to the log sink as lines starting with "settings: ".
// A store object is meant for one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/settings_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rf {

inline constexpr const char* kDatabaseFileName = "railflow.db";

class SqliteSettingsStore final : public SettingsStore, public LevelEventSink {
 public:
  // Creates the folder if missing and opens (or makes) the database. If the folder or the
  // database cannot be used the store works from memory, logs one warning on the first failed
  // save and retries on every later save. `warn` is told the first problem that keeps the store
  // from its database, once for the life of the store.
  SqliteSettingsStore(std::filesystem::path folder, LogSink log, LogSink warn = {});
  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  // Reads see what other games committed.
  bool HasKey(const std::string& key) const override;
  int GetInt(const std::string& key, int defaultValue = 0) const override;
  void SetInt(const std::string& key, int value) override;
  std::vector<std::pair<std::string, int>> All() const override;

  // Keys default to LastWriterWins. Set policies right after construction.
  void SetMergePolicy(const std::string& key, MergePolicy policy);

  // Appends one row to level_events; dropped (with one log line) while there is no database.
  void Record(const LevelEventRecord& event) override;
  // Deletes every row of level_events (one log line if it cannot).
  void Clear() override;
  // Moves what the write-ahead log holds into the database file, if no reader is in the way.
  void Checkpoint() override;

  const std::filesystem::path& StoreFile() const { return file_; }
  bool HasDatabase() const { return db_ != nullptr; }

 private:
  struct Pending {  // a change not yet committed
    MergePolicy policy = MergePolicy::LastWriterWins;
    std::int64_t delta = 0;  // Counter: sum of this game's changes
    int value = 0;           // the value last set
  };

  bool TryOpen(std::string& error);
  bool OpenDatabase(std::string& error);
  bool IsDamaged();
  bool MoveDamagedAside(std::string& error);
  bool SetUp(bool importOldFile, std::string& error);
  bool ImportOldSettings(std::string& error);
  bool Prepare();
  void Close();

  std::optional<int> ReadKey(const std::string& key) const;
  std::optional<int> View(const std::string& key) const;
  void Save();
  bool TrySave(std::string& error);
  bool CommitPending(std::string& error);
  bool Exec(const char* sql, std::string& error);
  std::string DatabaseError() const;
  void Log(const std::string& line) const;
  void Warn(const std::string& line) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
  LogSink log_;
  LogSink warn_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* insertEvent_ = nullptr;
  std::map<std::string, MergePolicy> policies_;
  std::map<std::string, Pending> pending_;
  mutable SettingsMap known_;  // what the database held when last read or written
  mutable SettingsMap seen_;   // the value this game last read or wrote, per key
  std::string damage_;         // what the quick check found, for the warning
  bool refusedWarned_ = false;
  bool saveWarned_ = false;
  bool eventsDropWarned_ = false;
  mutable bool playerWarned_ = false;
};

// The level record of the database in `folder`, oldest first; empty when there is none.
std::vector<LevelEventRecord> ReadLevelEvents(const std::filesystem::path& folder);

}  // namespace rf
