/*
 * Keeps settings and level events in one SQLite database per data folder, which several running
 * games may share. A setting is first noted as a pending change, then Save opens the database if
 * needed and commits what is pending in one transaction; after a failure the changes stay pending
 * for the next try. Reads combine the stored value, the last known one and the pending change.
 * Opening also sets a damaged file aside, creates or upgrades the tables and takes in the old text
 * settings. The functions at the end read a folder through separate read-only connections.
 */
#include "platform/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "platform/quoted_text.h"

namespace rf {

namespace {

constexpr int kBusyTimeoutMs = 5000;  // another game's commit takes milliseconds
constexpr int kMaxDamagedCopies = 1000;
// Raising this means changing the literal in SetUp as well, which the static_assert there
// enforces.
constexpr int kSchemaVersion = 2;
constexpr const char* kDamagedCopyName = "railflow.db.bad";
constexpr const char* kCounterKey = "Coins";

constexpr const char* kCreateSettings =
    "CREATE TABLE IF NOT EXISTS settings("
    "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
// On a version 1 database this statement does nothing, as the table exists, so the missing reason
// column has to be added by kAddReason.
constexpr const char* kCreateLevelEvents =
    "CREATE TABLE IF NOT EXISTS level_events("
    "id INTEGER PRIMARY KEY, event TEXT NOT NULL, seed INTEGER NOT NULL, rows INTEGER NOT NULL, "
    "cols INTEGER NOT NULL, chain_length INTEGER NOT NULL, game_time REAL NOT NULL, "
    "wall_time INTEGER NOT NULL, reason TEXT)";
// Version 1 kept no reason for a lost level.
constexpr const char* kAddReason = "ALTER TABLE level_events ADD COLUMN reason TEXT";
constexpr const char* kSelectKey = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kSelectAll = "SELECT key, value FROM settings ORDER BY key";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Record binds by these positions, so the column list and its bind calls must change together.
constexpr const char* kInsertEvent =
    "INSERT INTO level_events(event, seed, rows, cols, chain_length, game_time, wall_time, "
    "reason) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// ReadLevelEvents picks columns by position. Both forms of this query must therefore return the
// same eight columns in the same order.
constexpr const char* kSelectEvents =
    "SELECT event, seed, rows, cols, chain_length, game_time, wall_time, reason FROM level_events "
    "ORDER BY id";
// A database of version 1 that no newer game has opened yet.
constexpr const char* kSelectEventsWithoutReason =
    "SELECT event, seed, rows, cols, chain_length, game_time, wall_time, NULL FROM level_events "
    "ORDER BY id";

std::string ErrnoText(int err) {
  return std::error_code(err, std::generic_category()).message();
}

int ClampToInt(std::int64_t v) {
  // Columns hold 64-bit integers and counter sums are 64-bit, so a stored 3000000000 reads as
  // 2147483647 instead of wrapping.
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a regular file";
}

// Leaves a statement ready for its next use when the scope ends.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  // A select that stopped at its first row would otherwise keep its read transaction open.
  // Clearing the bindings drops pointers into strings that are about to go away. The statement
  // must not be null.
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so the string must stay
  // alive and unchanged until the statement has run.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  // The text is asked for before its length, since that call may convert the value and so change
  // its byte count.
  const auto* text = sqlite3_column_text(statement, column);
  const int bytes = sqlite3_column_bytes(statement, column);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

// Looks at the table itself and not at the version number. A missing table or a failed query also
// gives false.
bool LevelEventsHaveReason(sqlite3* db) {
  sqlite3_stmt* columns = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(level_events)", -1, &columns, nullptr) ==
      SQLITE_OK) {
    while (!found && sqlite3_step(columns) == SQLITE_ROW)
      found = ColumnText(columns, 1) == "reason";
  }
  sqlite3_finalize(columns);
  return found;
}

// The text of the old settings file; nullopt when there is none. Nothing but a regular file is
// opened (a FIFO would wait for a writer); O_NONBLOCK covers one swapped in between the looks.
std::optional<std::string> ReadOldSettingsFile(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  // One byte more than the limit, so that ParseSettings can see that the file is too large and
  // report it.
  std::string text(kMaxSettingsFileBytes + 1, '\0');
  std::size_t got = 0;
  // Checked again on the open descriptor, because the name may have come to mean another file
  // since the first look.
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (regular && got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // Zero is the end of the file. A read error discards the whole text, so that half a file is
      // never imported as if it were complete.
      regular = n == 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!regular)
    return std::nullopt;
  text.resize(got);
  return text;
}

// Renames `from` to `to` unless something has that name; errno tells why it did not.
bool RenameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat info {};
  // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path folder, LogSink log, LogSink warn)
    : folder_(std::move(folder)), log_(std::move(log)), warn_(std::move(warn)) {
  try {
    file_ = folder_ / kDatabaseFileName;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    if (ec) {
      Warn("settings: cannot create folder " + folder_.string() + ": " + ec.message() +
           "; settings are kept in memory until it can be");
    } else if (!TryOpen(error) && !error.empty()) {
      Warn("settings: cannot open " + file_.string() + ": " + error +
           "; settings are kept in memory until it can be");
    }
    // What the database holds at the start counts as read: a counter changes from there.
    All();
  } catch (...) {
  }
}

SqliteSettingsStore::~SqliteSettingsStore() {
  Close();
}

void SqliteSettingsStore::Close() {
  // Statements go first because sqlite3_close refuses a connection that still has some. Null
  // pointers are ignored, so closing twice or after a half-done Prepare is harmless.
  for (sqlite3_stmt** statement : {&select_, &selectAll_, &upsert_, &insertEvent_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  // The last connection to close moves the write-ahead log into the database and removes it.
  sqlite3_close(db_);
  db_ = nullptr;
}

// Opens the database unless it is open already. An empty error means the problem was reported.
bool SqliteSettingsStore::TryOpen(std::string& error) {
  // Save and Record call this each time, so a store that began without a database picks one up as
  // soon as opening works.
  if (db_ != nullptr)
    return true;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = "cannot create the folder: " + ec.message();
    return false;
  }
  struct stat info {};
  // Only something that exists and is not a regular file is refused; a missing file falls through
  // and is created by the open below.
  if (::stat(file_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (!refusedWarned_) {
      Warn("settings: " + file_.string() + " is " + KindOf(info.st_mode) +
           ", not a settings database: it is left alone and settings are kept in memory");
      refusedWarned_ = true;
    }
    error.clear();
    return false;
  }
  if (!OpenDatabase(error))
    return false;
  bool freshAfterDamage = false;
  if (IsDamaged()) {
    // The connection must be gone before the file is renamed and a new one opened under the old
    // name.
    Close();
    if (!MoveDamagedAside(error) || !OpenDatabase(error))
      return false;
    freshAfterDamage = true;
  }
  // The database that replaces a damaged one does not import the old text file here, so it starts
  // empty. Prepare sets no error text, hence the fallback, which has to read the message before
  // Close drops the connection.
  if (!SetUp(!freshAfterDamage, error) || !Prepare()) {
    if (error.empty())
      error = DatabaseError();
    Close();
    return false;
  }
  return true;
}

bool SqliteSettingsStore::OpenDatabase(std::string& error) {
  const int rc =
      sqlite3_open_v2(file_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still returns a handle. It carries the message and must be closed like
    // a good one.
    error = db_ != nullptr ? DatabaseError() : sqlite3_errstr(rc);
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return true;
}

// True for a file that is not a database, or one that fails SQLite's quick check. A busy or
// locked database is not taken as damaged.
bool SqliteSettingsStore::IsDamaged() {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  std::string verdict = "ok";
  if (rc == SQLITE_OK) {
    // Opening does not yet read the file, so this step is the first to notice content that is no
    // database. The check answers with a single "ok" row or with rows naming problems, of which
    // the first is kept.
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW)
      verdict = ColumnText(check, 0);
  }
  sqlite3_finalize(check);
  // Extended result codes keep the primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
  // Other errors, such as a busy database, leave the verdict at "ok" and turn up later in SetUp.
  const int primary = rc & 0xff;
  if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
    verdict = sqlite3_errstr(rc);
  if (verdict == "ok")
    return false;
  damage_ = QuotedText(verdict, '"');
  return true;
}

// Moves the damaged database (and its write-ahead log) to the first free copy name, so that
// nothing it held is lost and a fresh database can take its place.
bool SqliteSettingsStore::MoveDamagedAside(std::string& error) {
  // The copies are named railflow.db.bad, railflow.db.bad.2, railflow.db.bad.3 and so on; the
  // first has no number.
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    std::string name = kDamagedCopyName;
    if (n > 1)
      name += "." + std::to_string(n);
    const std::filesystem::path copy = folder_ / name;
    // A new link never replaces an older copy, as a rename would; a rename serves file
    // systems without links.
    if (::link(file_.c_str(), copy.c_str()) == 0) {
      ::unlink(file_.c_str());
    } else if (errno == EEXIST) {
      continue;
    } else if (errno == ENOENT) {
      // Success without a warning: the caller goes on to open whatever now has the name, or
      // creates it.
      return true;  // another game moved it aside first
    } else if (!RenameIfFree(file_, copy)) {
      error = "cannot keep the damaged database as " + copy.string() + ": " + ErrnoText(errno);
      return false;
    }
    // SQLite finds the log by the database's name plus "-wal". It therefore has to follow the
    // copy, and must not stay behind beside the fresh database. The shared-memory file is only an
    // index of the log and can be dropped.
    const std::string wal = file_.string() + "-wal";
    ::rename(wal.c_str(), (copy.string() + "-wal").c_str());
    ::unlink((file_.string() + "-shm").c_str());
    Warn("settings: " + file_.string() + " is damaged (" + damage_ + "): kept as " + copy.string() +
         "; a fresh database takes its place");
    return true;
  }
  error = "cannot keep the damaged database: too many copies exist already";
  return false;
}

bool SqliteSettingsStore::Exec(const char* sql, std::string& error) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
    return true;
  error = DatabaseError();
  return false;
}

// Makes the tables in one transaction; a database made now takes the old settings file in.
bool SqliteSettingsStore::SetUp(bool importOldFile, std::string& error) {
  // The two settings come before BEGIN because SQLite does not change them inside a transaction.
  // BEGIN IMMEDIATE takes the write lock at once, so of two games starting together only one finds
  // version 0 and imports.
  if (!Exec("PRAGMA journal_mode = WAL", error) || !Exec("PRAGMA synchronous = NORMAL", error) ||
      !Exec("BEGIN IMMEDIATE", error))
    return false;
  sqlite3_stmt* version = nullptr;
  // Stays -1 when a step below fails. A new database reports 0, SQLite's default for user_version.
  int schema = -1;
  if (Exec(kCreateSettings, error) && Exec(kCreateLevelEvents, error) &&
      sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
      sqlite3_step(version) == SQLITE_ROW) {
    schema = sqlite3_column_int(version, 0);
  }
  sqlite3_finalize(version);
  bool ok = schema >= 0;
  if (ok && schema == 0 && importOldFile)
    ok = ImportOldSettings(error);
  // Asks for the column and not the version, since a table just created has it already and adding
  // it again would fail.
  if (ok && !LevelEventsHaveReason(db_))
    ok = Exec(kAddReason, error);
  // A higher number, written by a later schema, is left as it is.
  if (ok && schema < kSchemaVersion) {
    // The version is a constant: no text of any file reaches this statement.
    ok = Exec("PRAGMA user_version = 2", error);
  }
  static_assert(kSchemaVersion == 2, "the statement above writes the schema version");
  if (ok && Exec("COMMIT", error))
    return true;
  // The message has to be taken before ROLLBACK, which replaces it.
  if (error.empty())
    error = DatabaseError();
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool SqliteSettingsStore::ImportOldSettings(std::string& error) {
  const std::filesystem::path oldFile = folder_ / kOldSettingsFileName;
  const std::optional<std::string> text = ReadOldSettingsFile(oldFile);
  // Having no old file is the normal case and counts as success.
  if (!text)
    return true;
  std::vector<std::string> problems;
  const std::optional<SettingsMap> values = ParseSettings(*text, &problems);
  for (const std::string& problem : problems)
    Log("settings: " + oldFile.string() + ": " + problem);
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db_, kUpsert, -1, &insert, nullptr) != SQLITE_OK) {
    error = DatabaseError();
    return false;
  }
  bool ok = true;
  // For a file of another format version there are no values: nothing is inserted, yet the import
  // succeeds. SetUp then raises the version, so the file is not looked at again.
  for (const auto& [key, value] : values.value_or(SettingsMap{})) {
    BindText(insert, 1, key);
    sqlite3_bind_int(insert, 2, value);
    // After a failure the remaining entries are skipped. SetUp rolls back the transaction, so no
    // part of the import stays.
    ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  if (!ok)
    error = DatabaseError();
  sqlite3_finalize(insert);
  if (ok) {
    Log("settings: took " + std::to_string(values ? values->size() : 0) + " settings from " +
        oldFile.string() + " (left in place)");
  }
  return ok;
}

bool SqliteSettingsStore::Prepare() {
  // Has to run after SetUp, as statements can only be prepared against tables that exist.
  return sqlite3_prepare_v2(db_, kSelectKey, -1, &select_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, kSelectAll, -1, &selectAll_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db_, kInsertEvent, -1, &insertEvent_, nullptr) == SQLITE_OK;
}

std::string SqliteSettingsStore::DatabaseError() const {
  return db_ == nullptr ? std::string("no database") : std::string(sqlite3_errmsg(db_));
}

void SqliteSettingsStore::Log(const std::string& line) const {
  if (!log_)
    return;
  try {
    log_(line);
  } catch (...) {
  }
}

void SqliteSettingsStore::Warn(const std::string& line) const {
  Log(line);
  // The log gets every warning, but the player gets one in the life of the store. The flag is set
  // before the call, so a sink that throws is not called again.
  if (playerWarned_ || !warn_)
    return;
  playerWarned_ = true;
  try {
    warn_(line);
  } catch (...) {
  }
}

// What the database holds for the key now; nullopt when it holds none or cannot be read.
std::optional<int> SqliteSettingsStore::ReadKey(const std::string& key) const {
  if (db_ == nullptr)
    return std::nullopt;
  StatementUse use(select_);
  BindText(select_, 1, key);
  if (sqlite3_step(select_) != SQLITE_ROW)
    return std::nullopt;
  return ClampToInt(sqlite3_column_int64(select_, 0));
}

std::optional<int> SqliteSettingsStore::View(const std::string& key) const {
  // A successful read refreshes known_, which answers in its place when the database cannot be
  // read.
  if (const std::optional<int> now = ReadKey(key))
    known_[key] = *now;
  const auto known = known_.find(key);
  const auto pending = pending_.find(key);
  if (pending == pending_.end()) {
    if (known == known_.end())
      return std::nullopt;
    return known->second;
  }
  const Pending& p = pending->second;
  // The stored value with this game's unsaved change on top: if 15 is stored and 3 is pending, the
  // game sees 18. With no stored value known, the value that was set is shown.
  if (p.policy == MergePolicy::Counter && known != known_.end())
    return ClampToInt(known->second + p.delta);
  return p.value;
}

bool SqliteSettingsStore::HasKey(const std::string& key) const {
  try {
    return View(key).has_value();
  } catch (...) {
    return false;
  }
}

int SqliteSettingsStore::GetInt(const std::string& key, int defaultValue) const {
  try {
    const int value = View(key).value_or(defaultValue);
    // What the game was told becomes the base of its next counter change, even if it was the
    // default: told 5 and then setting 7 is a change of 2.
    if (IsValidSettingsKey(key))
      seen_[key] = value;
    return value;
  } catch (...) {
    return defaultValue;
  }
}

std::vector<std::pair<std::string, int>> SqliteSettingsStore::All() const {
  try {
    if (db_ != nullptr) {
      // The inner scope resets this select before View runs its own reads below.
      StatementUse use(selectAll_);
      while (sqlite3_step(selectAll_) == SQLITE_ROW)
        known_[ColumnText(selectAll_, 0)] = ClampToInt(sqlite3_column_int64(selectAll_, 1));
    }
    SettingsMap all = known_;
    // Only brings in keys that were never stored. The values are placeholders, as the next loop
    // replaces them with what View gives.
    for (const auto& [key, pending] : pending_)
      all[key] = pending.value;
    for (auto& [key, value] : all) {
      value = View(key).value_or(0);
      seen_[key] = value;
    }
    return {all.begin(), all.end()};
  } catch (...) {
    return {};
  }
}

void SqliteSettingsStore::SetMergePolicy(const std::string& key, MergePolicy policy) {
  try {
    // Applies from the next SetInt on; a change already pending keeps its policy until then.
    policies_[key] = policy;
  } catch (...) {
  }
}

void SqliteSettingsStore::SetInt(const std::string& key, int value) {
  try {
    if (!IsValidSettingsKey(key)) {
      Log("settings: refusing key " + QuotedText(key, '"') + ": a settings file cannot hold it");
      return;
    }
    const auto policy = policies_.find(key);
    const bool counter = policy != policies_.end() && policy->second == MergePolicy::Counter;
    const auto seen = seen_.find(key);
    // Example: the game read 10 and sets 13, a change of 3. If another game has stored 15
    // meanwhile, 18 is written.
    const std::int64_t base = seen == seen_.end() ? 0 : seen->second;

    // Must be asked before the next line, which creates the entry.
    const bool isNew = pending_.count(key) == 0;
    Pending& p = pending_[key];
    if (counter && (isNew || p.policy == MergePolicy::Counter)) {
      // Unsaved changes add up: 10 to 13 and then to 15, with no save in between, leaves a delta
      // of 5.
      p.policy = MergePolicy::Counter;
      // Bounded far beyond any int sum, so it can never overflow.
      p.delta = std::clamp<std::int64_t>(p.delta + value - base, -(1LL << 40), 1LL << 40);
    } else {
      p.policy = MergePolicy::LastWriterWins;  // a pending overwrite stays an overwrite
    }
    p.value = value;
    // The base is the value the game set, not the one that was written. If 13 was set and 18
    // written, setting 14 next is a change of 1 and gives 19.
    seen_[key] = value;
    Save();
  } catch (...) {
  }
}

void SqliteSettingsStore::Save() {
  std::string error;
  if (TryOpen(error) && CommitPending(error)) {
    if (saveWarned_)
      Log("settings: saving to " + file_.string() + " works again");
    // Cleared on success, so a later series of failures is reported anew. Within one series only
    // the first failure with a message is.
    saveWarned_ = false;
    return;
  }
  // An empty error was reported when it was found.
  if (!saveWarned_ && !error.empty()) {
    Warn("settings: cannot save to " + file_.string() + ": " + error +
         "; changes are kept in memory and saving is retried on the next change");
  }
  saveWarned_ = true;
}

// Writes every pending change in one transaction: a counter adds this game's change to what
// the database holds under the write lock, so a commit of another game in between is kept.
bool SqliteSettingsStore::CommitPending(std::string& error) {
  // The write lock comes before the reads below. Otherwise another game could commit between
  // reading a counter and writing the sum, and its change would be lost.
  if (!Exec("BEGIN IMMEDIATE", error))
    return false;
  // Kept apart until COMMIT succeeds, so that a rollback leaves known_ and pending_ as they were
  // and the next save can repeat the work.
  SettingsMap written;
  bool ok = true;
  for (const auto& [key, p] : pending_) {
    const std::optional<int> now = ReadKey(key);
    // A counter that is not stored yet gets the value that was set, since there is nothing to add
    // the change to.
    const int value =
        p.policy == MergePolicy::Counter && now ? ClampToInt(*now + p.delta) : p.value;
    StatementUse use(upsert_);
    BindText(upsert_, 1, key);
    sqlite3_bind_int(upsert_, 2, value);
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
      ok = false;
      break;
    }
    written[key] = value;
  }
  if (ok && Exec("COMMIT", error)) {
    for (const auto& [key, value] : written)
      known_[key] = value;
    pending_.clear();
    return true;
  }
  if (error.empty())
    error = DatabaseError();
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

void SqliteSettingsStore::Record(const LevelEventRecord& event) {
  try {
    std::string error;
    // Unlike settings, events are not queued: one that arrives while there is no database is
    // dropped, and this is logged once.
    if (!TryOpen(error)) {
      if (!eventsDropWarned_)
        Log("settings: no database in " + folder_.string() + ": level events are not kept");
      eventsDropWarned_ = true;
      return;
    }
    StatementUse use(insertEvent_);
    BindText(insertEvent_, 1, event.event);
    // SQLite integers are signed, so a seed above the signed range is stored as a negative number
    // with the same bits. ReadLevelEvents casts it back.
    sqlite3_bind_int64(insertEvent_, 2, static_cast<sqlite3_int64>(event.seed));
    sqlite3_bind_int(insertEvent_, 3, event.rows);
    sqlite3_bind_int(insertEvent_, 4, event.cols);
    sqlite3_bind_int(insertEvent_, 5, event.chainLength);
    sqlite3_bind_double(insertEvent_, 6, event.gameTime);
    sqlite3_bind_int64(insertEvent_, 7, event.wallTime);
    // Left unbound, the parameter is NULL. That relies on StatementUse having cleared the reason
    // of the event before.
    if (event.reason)
      BindText(insertEvent_, 8, *event.reason);
    if (sqlite3_step(insertEvent_) != SQLITE_DONE && !eventsDropWarned_) {
      Log("settings: cannot add to the level record: " + DatabaseError());
      eventsDropWarned_ = true;
    }
  } catch (...) {
  }
}

void SqliteSettingsStore::Clear() {
  try {
    std::string error;
    if (!TryOpen(error) || !Exec("DELETE FROM level_events", error))
      Log("settings: cannot clear the level record: " + error);
  } catch (...) {
  }
}

void SqliteSettingsStore::Checkpoint() {
  // Passive mode does not wait for other connections; it moves what it can from the log into the
  // database and leaves the rest for later.
  if (db_ != nullptr)
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::vector<LevelEventRecord> ReadLevelEvents(const std::filesystem::path& folder) {
  std::vector<LevelEventRecord> events;
  const std::filesystem::path file = folder / kDatabaseFileName;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return events;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  // Without the create flag, reading never makes a database. If a step fails, the result is empty
  // or holds the rows read so far. A read-only connection cannot add the reason column, so older
  // tables get the query that supplies NULL.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
          SQLITE_OK &&
      sqlite3_busy_timeout(db, kBusyTimeoutMs) == SQLITE_OK &&
      sqlite3_prepare_v2(db, LevelEventsHaveReason(db) ? kSelectEvents : kSelectEventsWithoutReason,
                         -1, &select, nullptr) == SQLITE_OK) {
    while (sqlite3_step(select) == SQLITE_ROW) {
      LevelEventRecord& e = events.emplace_back();
      e.event = ColumnText(select, 0);
      e.seed = static_cast<std::uint64_t>(sqlite3_column_int64(select, 1));
      e.rows = sqlite3_column_int(select, 2);
      e.cols = sqlite3_column_int(select, 3);
      e.chainLength = sqlite3_column_int(select, 4);
      e.gameTime = sqlite3_column_double(select, 5);
      e.wallTime = sqlite3_column_int64(select, 6);
      if (sqlite3_column_type(select, 7) != SQLITE_NULL)
        e.reason = ColumnText(select, 7);
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return events;
}

namespace {

// A database opened read-only for one look; closed with the object.
struct ReadOnlyDatabase {
  sqlite3* db = nullptr;
  // Also closes the handle that a failed open leaves behind.
  ~ReadOnlyDatabase() { sqlite3_close(db); }

  // The first column of the first row of `sql`, or nothing; `error` says why the database could
  // not answer (a query that finds nothing is no error).
  std::optional<std::string> Text(const char* sql, std::string& error) const {
    sqlite3_stmt* statement = nullptr;
    std::optional<std::string> value;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW)
        value = ColumnText(statement, 0);
    }
    // On success the error text is not touched, so a caller can pass the same string through
    // several queries and test it once at the end.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return value;
  }
  bool HasTable(const char* name, std::string& error) const {
    // The name is pasted into the statement, so it has to be a plain constant, as both callers
    // pass.
    const std::string sql =
        std::string("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '") + name + "'";
    return Text(sql.c_str(), error).has_value();
  }
};

}  // namespace

std::variant<StoredRecord, std::string> ReadStoredRecord(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kDatabaseFileName;
  const std::string shown = QuotedText(file.string());
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return StoredRecord{};
  if (!S_ISREG(info.st_mode))
    return shown + " is " + KindOf(info.st_mode) + ", not a database";
  ReadOnlyDatabase database;
  if (sqlite3_open_v2(file.c_str(), &database.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    return shown + " cannot be opened: " +
           (database.db != nullptr ? sqlite3_errmsg(database.db) : "out of memory");
  }
  sqlite3_busy_timeout(database.db, kBusyTimeoutMs);
  std::string error;
  const std::optional<std::string> verdict = database.Text("PRAGMA quick_check", error);
  if (!error.empty())
    return shown + " cannot be read: " + error;
  // An empty optional differs from "ok" too, so a check without an answer is reported as damage.
  if (verdict != "ok")
    return shown + " is damaged: " + QuotedText(verdict.value_or("no answer"), '"');
  StoredRecord record;
  // Asking for the table first keeps a database that lacks it from being reported as unreadable;
  // its coins stay 0.
  if (database.HasTable("settings", error)) {
    const std::string sql =
        std::string("SELECT value FROM settings WHERE key = '") + kCounterKey + "'";
    const auto coins = database.Text(sql.c_str(), error);
    record.coins = coins ? ClampToInt(std::strtoll(coins->c_str(), nullptr, 10)) : 0;
  }
  if (database.HasTable("level_events", error))
    record.events = ReadLevelEvents(folder);
  if (!error.empty())
    return shown + " cannot be read: " + error;
  return record;
}

DataFolderStore OpenDataFolderStore(const std::filesystem::path& folder, LogSink log,
                                    LogSink warn) {
  auto store = std::make_shared<SqliteSettingsStore>(folder, std::move(log), std::move(warn));
  // The constructor only reads, so setting the policy afterwards still comes before the first
  // change.
  store->SetMergePolicy(kCounterKey, MergePolicy::Counter);
  // Both fields share one store, so the database stays open until the last of the two pointers is
  // released.
  return {store, store};
}

}  // namespace rf
