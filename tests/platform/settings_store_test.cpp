/*
 * Checks the settings text reader, the in-memory and SQLite stores, the level record, the list of
 * store file names and the choice of data folder. Store tests work in a TempFolder, feed the store
 * a LogLines sink, and compare what the store answers with what Saved reads through a second
 * connection, so a value held only in memory does not pass for a saved one. Tests that need real
 * concurrency, a kill or a guard against hanging run the store in a child process made by Spawn. A
 * sink points back into its LogLines, and a store works inside its folder, so both are declared
 * before the store and outlive it.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sqlite_store.h"

namespace rf {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, int>>;

// A fresh folder per test, removed afterwards. `base` lets a test pick a faster file system.
class TempFolder {
 public:
  // The name joins the process id and the running test's name, so two test processes at once do
  // not share a folder. It needs a running test, since current_test_info is null outside one. Two
  // of these alive in one test on the same base would get the same path, and the second would wipe
  // the first.
  explicit TempFolder(const fs::path& base = fs::temp_directory_path()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = base / ("railflow_settings_" + std::to_string(::getpid()) + "_" + info->name());
    // Clears what a killed run with the same process id may have left, so the test starts from an
    // empty folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing, which in a destructor would
    // end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& file) {
  // Binary mode keeps bytes such as \r and NUL as they are, which the byte-for-byte comparisons
  // need. A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and a
  // store opened next sees the whole text.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Collects the lines a store reports, in order, so tests can check both their wording and their
// number.
struct LogLines {
  std::vector<std::string> lines;
  LogSink Sink() {
    // The sink holds this object's address: the LogLines must stay in place and outlive the store
    // that was given the sink.
    return [this](const std::string& line) { lines.push_back(line); };
  }
  // Counts lines, not occurrences: a line that contains the part twice still adds one.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& line : lines)
      n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string Joined() const {
    std::string all;
    for (const auto& line : lines)
      all += line + "\n";
    return all;
  }
};

// Parses text that must be entirely valid. The checks are non-fatal, so on failure the caller goes
// on with an empty map instead of reading an absent optional.
SettingsMap ParseClean(const std::string& text) {
  std::vector<std::string> problems;
  const auto values = ParseSettings(text, &problems);
  EXPECT_TRUE(values.has_value()) << text;
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  return values.value_or(SettingsMap{});
}

const std::string kHeader = "railflow-settings 1\n";

// Runs statements on the folder's database with a connection of its own.
void ExecOn(const fs::path& folder, const std::string& sql) {
  sqlite3* db = nullptr;
  // A fatal assertion leaves only this function. The calling test runs on, though it is marked as
  // failed.
  ASSERT_EQ(sqlite3_open((folder / "railflow.db").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // sqlite3_exec runs every statement in the string, split at semicolons, so one call can create
  // tables and fill them.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  // The message is allocated by SQLite and must be released by it; a null pointer, as after
  // success, is accepted.
  sqlite3_free(error);
  sqlite3_close(db);
}

// What the folder's database holds, read with a connection of its own: only what was committed.
SettingsMap Saved(const fs::path& folder) {
  SettingsMap values;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  const fs::path file = folder / "railflow.db";
  // Named separately from the read below, so a store that never made its database is told apart
  // from one with an unreadable table.
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  // Read-only without the create flag: the check itself cannot bring a missing database into
  // being.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select, nullptr) ==
          SQLITE_OK) {
    while (sqlite3_step(select) == SQLITE_ROW) {
      // The column's text is valid only until the next step, so it is copied into the map's own
      // string key here.
      values[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
          sqlite3_column_int(select, 1);
    }
  } else {
    // The message belongs to the connection, so it is fetched before the close below.
    ADD_FAILURE() << "cannot read " << file << ": " << sqlite3_errmsg(db);
  }
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // one. Both calls accept null, which covers a failed open or prepare.
  sqlite3_finalize(select);
  sqlite3_close(db);
  return values;
}

// ---------------------------------------------------------------------------------------------
// Reader

TEST(ParseSettingsTest, KeepsValidLinesAndReportsEachProblemByLine) {
  // One text with its expected outcome. An absent `values` means the reader must refuse the text
  // as a whole, which differs from an empty map: readable, but with nothing in it.
  struct Case {
    const char* name;
    std::string text;
    std::optional<SettingsMap> values;
    std::vector<std::string> problems;  // a part of each reported problem, in order
  };
  const std::vector<Case> cases = {
      {"clean",
       kHeader + "Coins=3\nlevel_count=30\n",
       SettingsMap{{"Coins", 3}, {"level_count", 30}},
       {}},
      {"header only", kHeader, SettingsMap{}, {}},
      {"int limits",
       kHeader + "hi=2147483647\nlo=-2147483648\n",
       SettingsMap{{"hi", 2147483647}, {"lo", -2147483647 - 1}},
       {}},
      {"empty", "", SettingsMap{}, {"empty"}},
      {"header lost", "Coins=3\nx=1\n", SettingsMap{{"Coins", 3}, {"x", 1}}, {"line 1:"}},
      {"header damaged", "railflow-settingz 1\nCoins=3\n", SettingsMap{{"Coins", 3}}, {"line 1:"}},
      {"newer version", "railflow-settings 2\nCoins=3\n", std::nullopt, {"version 2"}},
      {"junk line",
       kHeader + "Coins=3\nthis is junk\nx=1\n",
       SettingsMap{{"Coins", 3}, {"x", 1}},
       {"line 3:"}},
      {"bad values",
       kHeader + "a=2147483648\nb=-2147483649\nc=12a\nd=\ne=+5\nf= 5\ng=5\n",
       SettingsMap{{"g", 5}},
       {"line 2: the value of a", "line 3:", "line 4:", "line 5:", "line 6:", "line 7:"}},
      {"bad keys",
       kHeader + "=5\na b=1\nk\x01=2\nok=1\n",
       SettingsMap{{"ok", 1}},
       {"line 2:", "line 3:", "line 4:"}},
      {"cut off",
       kHeader + "Coins=3\nlevel_count=3",
       SettingsMap{{"Coins", 3}},
       {"line 3: cut off"}},
      {"duplicate", kHeader + "Coins=3\nCoins=4\n", SettingsMap{{"Coins", 4}}, {"line 3:"}},
      {"crlf", "railflow-settings 1\r\nCoins=3\r\n", SettingsMap{}, {"line 1:", "line 2:"}},
      {"nul byte",
       kHeader + std::string("Co\0ins=3\nx=1\n", 13),
       SettingsMap{{"x", 1}},
       {"line 2:"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    EXPECT_EQ(ParseSettings(c.text, &problems), c.values) << c.name;
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.name;
    for (std::size_t i = 0; i < problems.size(); ++i) {
      // Only a part of each message is compared, so its wording may change as long as the line
      // number or the quoted piece stays.
      EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos)
          << c.name << ": " << problems[i];
    }
  }
}

TEST(ParseSettingsTest, OversizedTextKeepsTheLinesWithinTheLimit) {
  std::string text = kHeader;
  SettingsMap within;
  // Grows the text at least 5000 bytes past the limit, so there are many lines on the far side of
  // it.
  for (int i = 0; text.size() < kMaxSettingsFileBytes + 5000; ++i) {
    const std::string key = "key_" + std::to_string(i);
    text += key + "=" + std::to_string(i) + "\n";
    // A line counts as within only if its newline also fits. The size only grows, so after the
    // first line that crosses the limit no later one is expected.
    if (text.size() <= kMaxSettingsFileBytes)
      within[key] = i;
  }
  std::vector<std::string> problems;
  EXPECT_EQ(ParseSettings(text, &problems), within);
  // Fatal, since front() on an empty list is undefined.
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find("larger than 65536"), std::string::npos) << problems.front();
}

TEST(ParseSettingsTest, SurvivesAnyBytesAndKeepsOnlyWhatItCanWriteBack) {
  // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated. Plain
  // remainders are used because the standard fixes the generator's output but not that of its
  // distributions.
  std::mt19937 rng(20240611);
  const std::string valid = kHeader + "Coins=12\nlevel_count=30\nmusic_volume=-7\n";
  int readable = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // An edit may have emptied the text, and a remainder by zero is undefined. Position 0 is
      // still valid for the insert, erase and resize below.
      const std::size_t at = text.empty() ? 0 : rng() % text.size();
      switch (rng() % 5) {
        case 0:
          if (!text.empty())
            text[at] = static_cast<char>(rng());
          break;
        case 1:
          // Picks from characters that matter to the format. The literal has 16 characters, and
          // index 16 is its terminating NUL, so NUL bytes are inserted as well.
          text.insert(at, 1, "=\n-0123456789\r\x80 "[rng() % 17]);
          break;
        case 2:
          // Removes 0 to 7 bytes; erase stops at the end of the text, so a count that reaches past
          // it is harmless.
          text.erase(at, rng() % 8);
          break;
        case 3:
          // Repeats up to 29 bytes in place, which can produce duplicate keys, doubled lines or a
          // second header.
          text.insert(at, text.substr(at, rng() % 30));
          break;
        default:
          // Cuts the text at a random point, as an unfinished write would.
          text.resize(at);
      }
    }
    if (round % 10 == 0) {  // sometimes plain noise
      // Every tenth round drops the edited text for 0 to 199 random bytes, which rarely resemble a
      // header or an entry.
      text.resize(rng() % 200);
      for (char& ch : text)
        ch = static_cast<char>(rng());
    }
    std::vector<std::string> problems;
    const auto values = ParseSettings(text, &problems);
    // However many lines are bad, the list of problems stays within 21 entries, so a badly damaged
    // file cannot flood the log.
    EXPECT_LE(problems.size(), 21u);
    // Refusing a text outright is a valid result, but leaves no values to check.
    if (!values)
      continue;
    ++readable;
    for (const auto& [key, value] : *values)
      EXPECT_TRUE(IsValidSettingsKey(key)) << key;
    // Whatever was accepted must survive a round trip: written out and parsed again, it gives the
    // same map, and ParseClean also demands that no problem is reported.
    EXPECT_EQ(ParseClean(SerializeSettings(*values)), *values);
  }
  // Guards the test itself: if the reader refused too many texts, the round-trip check above would
  // hardly run. More than 3000 of the 4000 must be readable.
  EXPECT_GT(readable, 3000);
}

// ---------------------------------------------------------------------------------------------
// Both stores

struct StoreKind {
  // Names the store in failure messages, because one loop runs the same checks on every kind.
  const char* name;
  std::function<std::unique_ptr<SettingsStore>(const fs::path&, LogSink)> make;
};
// Both stores must behave alike to a caller. The memory store ignores the folder; it is passed so
// that both factories have one signature.
const std::vector<StoreKind> kStoreKinds = {
    {"memory", [](const fs::path&,
                  LogSink log) { return std::make_unique<MemorySettingsStore>(std::move(log)); }},
    {"database",
     [](const fs::path& folder, LogSink log) {
       return std::make_unique<SqliteSettingsStore>(folder, std::move(log));
     }},
};

TEST(SettingsStoreTest, KeepsValuesWithDefaultsAndListsThemSortedByKey) {
  for (const StoreKind& kind : kStoreKinds) {
    TempFolder dir;
    LogLines log;
    auto store = kind.make(dir.path(), log.Sink());
    EXPECT_FALSE(store->HasKey("Coins")) << kind.name;
    // The 7 is only the answer for a missing key; the same default is passed again below, where
    // the stored 12 must win.
    EXPECT_EQ(store->GetInt("Coins", 7), 7) << kind.name;
    store->SetInt("level_count", 30);
    store->SetInt("Coins", -5);
    store->SetInt("Coins", 12);
    EXPECT_TRUE(store->HasKey("Coins")) << kind.name;
    EXPECT_EQ(store->GetInt("Coins", 7), 12) << kind.name;
    // Set in the other order, yet listed by key: comparison is by byte, so the capital C comes
    // before the small l.
    EXPECT_EQ(store->All(), (Entries{{"Coins", 12}, {"level_count", 30}})) << kind.name;
    EXPECT_TRUE(log.lines.empty()) << kind.name << ": " << log.Joined();
  }
}

TEST(SettingsStoreTest, RefusesKeysTheFileCannotHoldAndAcceptsAllOthers) {
  struct Case {
    std::string key;
    bool accepted;
  };
  // The edges of the rule: 128 characters pass and 129 do not; ! and ~ are the first and last
  // printable ASCII characters after the space. An = would split the line in the wrong place, and
  // a newline would end it. The last key passes its length, 4, so that its NUL is part of the
  // string.
  const std::vector<Case> cases = {
      {"Coins", true},
      {"level_count", true},
      {"x", true},
      {"!~", true},
      {std::string(128, 'k'), true},
      {std::string(129, 'k'), false},
      {"", false},
      {"a=b", false},
      {"two words", false},
      {"tab\there", false},
      {"new\nline", false},
      {"del\x7f", false},
      {"caf\xc3\xa9", false},
      {std::string("nul\0", 4), false},
  };
  for (const StoreKind& kind : kStoreKinds) {
    TempFolder dir;
    LogLines log;
    auto store = kind.make(dir.path(), log.Sink());
    int refused = 0;
    for (const Case& c : cases) {
      // A refused key must not throw or stop the store: the accepted keys are set in the same loop
      // through the same object.
      store->SetInt(c.key, 5);
      EXPECT_EQ(store->HasKey(c.key), c.accepted) << kind.name << " " << c.key;
      refused += c.accepted ? 0 : 1;
    }
    // One line for each refused key, 9 in this table. The HasKey calls on the same keys must
    // therefore not log the refusal again.
    EXPECT_EQ(log.Count("settings: refusing key"), refused) << kind.name << "\n" << log.Joined();
  }
  // What the database store accepted, it also reads back.
  TempFolder dir;
  { SqliteSettingsStore(dir.path(), {}).SetInt(std::string(128, 'k'), 9); }
  // A second store on the same folder, opened after the first was closed, so the value can only
  // come from the disk.
  EXPECT_EQ(SqliteSettingsStore(dir.path(), {}).GetInt(std::string(128, 'k')), 9);
}

// ---------------------------------------------------------------------------------------------
// File store

TEST(DatabaseSettingsStoreTest, PersistsInTheSettingsTable) {
  TempFolder dir;
  const fs::path folder = dir.path() / "nested" / "railflow";  // created on demand
  LogLines log;
  {
    SqliteSettingsStore store(folder, log.Sink());
    store.SetInt("level_count", 30);
    store.SetInt("Coins", 12);
    // Committed at once: another connection sees it while the store is still open.
    EXPECT_EQ(Saved(folder), (SettingsMap{{"Coins", 12}, {"level_count", 30}}));
    // The lowest int, written as a difference because 2147483648 does not fit an int and so cannot
    // simply be negated as one.
    store.SetInt("music_volume", -2147483647 - 1);
    store.SetInt("it's", 1);  // a quote in a key is data, never SQL
  }
  EXPECT_EQ(
      Saved(folder),
      (SettingsMap{
          {"Coins", 12}, {"it's", 1}, {"level_count", 30}, {"music_volume", -2147483647 - 1}}));
  // A new start has to load the same values, and without a log line: a sound database is nothing
  // to report.
  SqliteSettingsStore again(folder, log.Sink());
  EXPECT_EQ(
      again.All(),
      (Entries{
          {"Coins", 12}, {"it's", 1}, {"level_count", 30}, {"music_volume", -2147483647 - 1}}));
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
  // A clean run makes no damage copy and writes no settings file in the old text format.
  EXPECT_FALSE(fs::exists(folder / "railflow.db.bad"));
  EXPECT_FALSE(fs::exists(folder / "settings.txt"));
}

// A database whose pages past the first are overwritten: it opens, but fails the quick check.
std::string DatabaseWithDamagedPages(const fs::path& folder) {
  const fs::path file = folder / "railflow.db";
  // The recursive query counts from 1 to 2000 and inserts a row for each number, enough to spread
  // the table over several pages.
  ExecOn(folder,
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
         "WITHOUT ROWID; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
         "WHERE i < 2000) INSERT INTO settings SELECT 'key_' || i, i FROM n;");
  std::string bytes = ReadFile(file);
  // With no more than a few pages there would be little to damage past the first, and the case
  // would test nothing.
  EXPECT_GT(bytes.size(), 3 * 4096u);
  // Overwrites every seventh byte from 4196 on. The bytes before that, with the file header at the
  // start, stay intact, so the file still looks like a database when it is opened.
  for (std::size_t i = 4096 + 100; i < bytes.size(); i += 7)
    bytes[i] = static_cast<char>(0x5a ^ i);
  WriteFile(file, bytes);
  // The damaged bytes are returned so that the test can compare them with the copy that was moved
  // aside.
  return bytes;
}

TEST(DatabaseSettingsStoreTest, DamagedDatabaseIsMovedAsideOnceAndAFreshOneMade) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // writes railflow.db, returns its bytes
    bool damaged;
    bool olderCopy = false;  // a copy from an earlier damage is already there
  };
  // The returned function is called long after this one has returned, so it keeps its own copy of
  // the bytes.
  auto withBytes = [](std::string bytes) {
    return [bytes](const fs::path& folder) {
      WriteFile(folder / "railflow.db", bytes);
      return bytes;
    };
  };
  // The explicit lengths 10 and 16 keep the NUL bytes that would otherwise end the literals. An
  // empty file is not damage: SQLite takes it as a new database, so no copy and no warning are
  // expected.
  const std::vector<Case> cases = {
      {"text", withBytes(kHeader + "Coins=3\nlevel_count=9\n"), true},
      {"noise", withBytes(std::string("\x89PNG\r\n\x1a\n\0\0", 10) + std::string(5000, 'x')), true,
       true},
      {"a header with nothing after it", withBytes(std::string("SQLite format 3\0", 16)), true},
      {"damaged pages", DatabaseWithDamagedPages, true},
      {"empty", withBytes(""), false},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const fs::path file = dir.path() / "railflow.db";
    // Where railflow.db.bad is already taken, the new copy must go to the next free name, here
    // railflow.db.bad.2.
    const fs::path copy = dir.path() / (c.olderCopy ? "railflow.db.bad.2" : "railflow.db.bad");
    const std::string bytes = c.make(dir.path());
    if (c.olderCopy)
      WriteFile(dir.path() / "railflow.db.bad", "older damage");
    LogLines log, warnings;
    {
      // The third argument receives what the player should see; the log receives those lines too,
      // as compared further down.
      SqliteSettingsStore store(dir.path(), log.Sink(), warnings.Sink());
      EXPECT_EQ(store.All(), Entries{}) << c.name;
      store.SetInt("Music", 1);
      store.SetInt("Music", 2);
    }
    // The fresh database must be usable at once: both saves went through, and the later value
    // stands.
    EXPECT_EQ(Saved(dir.path()), (SettingsMap{{"Music", 2}})) << c.name;
    // The next start finds a sound database: nothing is moved or reported again.
    LogLines next;
    EXPECT_EQ(SqliteSettingsStore(dir.path(), next.Sink()).GetInt("Music"), 2) << c.name;
    EXPECT_TRUE(next.lines.empty()) << c.name << "\n" << next.Joined();
    if (c.damaged) {
      // The damaged file is kept byte for byte, so its contents are not lost when the fresh one
      // takes its name.
      EXPECT_EQ(ReadFile(copy), bytes) << c.name;
      // Fatal, because lines[0] is read next.
      ASSERT_EQ(warnings.lines.size(), 1u) << c.name << "\n" << log.Joined();
      // Searching backwards from position 0 can only match at the start, so this asks whether the
      // line begins with the text.
      EXPECT_EQ(warnings.lines[0].rfind("settings: " + file.string() + " is damaged", 0), 0u)
          << warnings.lines[0];
      EXPECT_NE(warnings.lines[0].find(copy.string()), std::string::npos) << warnings.lines[0];
    } else {
      EXPECT_FALSE(fs::exists(copy)) << c.name;
    }
    // Nothing is logged besides the warnings; for the empty file both lists are empty.
    EXPECT_EQ(log.lines, warnings.lines) << c.name;
    if (c.olderCopy) {
      EXPECT_EQ(ReadFile(dir.path() / "railflow.db.bad"), "older damage");
    }
    // The second start above must not have moved anything: the next free copy name is still
    // unused.
    EXPECT_FALSE(fs::exists(dir.path() / (c.olderCopy ? "railflow.db.bad.3" : "railflow.db.bad.2")))
        << c.name;
  }
}

TEST(DatabaseSettingsStoreTest, UnusableFolderKeepsValuesWarnsOnceAndSavesWhenItCan) {
  TempFolder dir;
  const fs::path blocker = dir.path() / "blocker";  // a file where a folder should be
  WriteFile(blocker, "");
  // A folder cannot be created beneath a regular file, so opening the database fails until the
  // blocker is removed.
  const fs::path folder = blocker / "railflow";
  LogLines log;
  SqliteSettingsStore store(folder, log.Sink());
  store.SetInt("Coins", 1);
  store.SetInt("Coins", 2);
  store.SetInt("level_count", 5);
  EXPECT_EQ(store.All(), (Entries{{"Coins", 2}, {"level_count", 5}}));
  // Three failed saves, but one line: the failure is reported when it starts, not on each save.
  EXPECT_EQ(log.Count("settings: cannot save"), 1) << log.Joined();

  fs::remove(blocker);
  store.SetInt("Music", 1);
  // Only Music was set after the folder became usable, yet Coins and level_count are there as
  // well: the first save that succeeds also writes what had been kept in memory.
  EXPECT_EQ(Saved(folder), (SettingsMap{{"Coins", 2}, {"Music", 1}, {"level_count", 5}}));
  EXPECT_EQ(log.Count("settings: cannot save"), 1) << log.Joined();
}

TEST(DatabaseSettingsStoreTest, TwoStoresOnOneFolderMergeTheirSaves) {
  struct Step {
    // Each step acts on one of two stores that stay open side by side, as two running games would.
    char store;  // 'A' or 'B', or 'D': `key` is deleted from the database by someone else
    bool set;    // SetInt, else GetInt must return `value`
    std::string key;
    int value;
  };
  struct Case {
    const char* name;
    // Applied to Coins in both stores; other keys such as Music keep the default policy.
    MergePolicy coins;
    std::vector<Step> steps;
    SettingsMap file;  // what the database holds at the end
  };
  // Coins starts at 3 in every case. As a counter, a set is saved as its difference from what that
  // store last saw: A sets 1 (-2) and B sets 8 (+5), which gives 3 - 2 + 5 = 6. In the older-read
  // case B's 10 adds 7 and A's 4 adds 1 to the 3 it read, giving 11; A's read of Music in between
  // must not move that base. With the row deleted, A's 4 is saved as 4, not as 0 + 1.
  const std::vector<Case> cases = {
      {"counter: both earn one",
       MergePolicy::Counter,
       {{'A', true, "Coins", 4},
        {'B', true, "Coins", 4},
        {'A', false, "Coins", 5},
        {'B', false, "Coins", 5}},
       {{"Coins", 5}}},
      {"counter: one spends, one earns",
       MergePolicy::Counter,
       {{'A', true, "Coins", 1}, {'B', true, "Coins", 8}, {'B', false, "Coins", 6}},
       {{"Coins", 6}}},
      {"counter: change from an older read",
       MergePolicy::Counter,
       {{'A', false, "Coins", 3},
        {'B', true, "Coins", 10},
        {'A', false, "Music", 0},
        {'A', true, "Coins", 4},
        {'A', false, "Coins", 11}},
       {{"Coins", 11}}},
      {"last writer wins",
       MergePolicy::LastWriterWins,
       {{'A', true, "Coins", 4},
        {'B', true, "Coins", 7},
        {'A', false, "Coins", 7},
        {'B', false, "Coins", 7}},
       {{"Coins", 7}}},
      {"counter: a row deleted meanwhile is not taken as zero",
       MergePolicy::Counter,
       {{'D', false, "Coins", 0},
        {'A', false, "Coins", 3},
        {'A', true, "Coins", 4},
        {'A', false, "Coins", 4}},
       {{"Coins", 4}}},
      {"other keys kept and seen",
       MergePolicy::Counter,
       {{'A', true, "Music", 1},
        {'B', true, "Coins", 4},
        {'B', false, "Music", 1},
        {'A', false, "Coins", 4}},
       {{"Coins", 4}, {"Music", 1}}},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    LogLines log;
    // Saved and closed before a and b open, so both start from the same 3 and their differences
    // are counted from it.
    SqliteSettingsStore(dir.path(), {}).SetInt("Coins", 3);
    SqliteSettingsStore a(dir.path(), log.Sink());
    SqliteSettingsStore b(dir.path(), log.Sink());
    a.SetMergePolicy("Coins", c.coins);
    b.SetMergePolicy("Coins", c.coins);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SqliteSettingsStore& store = s.store == 'A' ? a : b;
      if (s.store == 'D') {
        // Goes past both stores on a third connection, so neither is told that the row is gone.
        ExecOn(dir.path(), "DELETE FROM settings WHERE key = '" + s.key + "'");
      } else if (s.set) {
        store.SetInt(s.key, s.value);
      } else {
        EXPECT_EQ(store.GetInt(s.key), s.value) << c.name << ", step " << i;
      }
    }
    // Read while both stores are still open, so the merged value must already be committed and not
    // wait for a destructor.
    EXPECT_EQ(Saved(dir.path()), c.file) << c.name;
    EXPECT_TRUE(log.lines.empty()) << c.name << "\n" << log.Joined();
  }
}

// Runs `body` in a child process; returns its pid. The child never returns into the test.
pid_t Spawn(const std::function<int()>& body) {
  // The child leaves through _exit, which skips destructors and exit handlers; otherwise it would
  // remove the TempFolder the parent still uses and report test results of its own.
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(body());
  // Only the parent gets here. The result is -1 if the fork failed, so callers check it before
  // they wait or send a signal.
  return pid;
}

TEST(DatabaseSettingsStoreTest, TwoProcessesCountingCoinsAtOnceLoseNone) {
  TempFolder dir;
  constexpr int kEach = 100;
  // A starting gate: each child opens its store, then blocks on the pipe until the parent writes
  // one byte for each of the two.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    children.push_back(Spawn([&, child] {
      SqliteSettingsStore store(dir.path(), {});
      store.SetMergePolicy("Coins", MergePolicy::Counter);
      char start;
      if (::read(go[0], &start, 1) != 1)
        return 2;
      const std::string mine = "child_" + std::to_string(child);
      for (int i = 1; i <= kEach; ++i) {
        // Reading and setting are two steps, and the other process may save in between. The
        // counter policy keeps both: if each reads 5 and sets 6, the result is 7.
        store.SetInt("Coins", store.GetInt("Coins") + 1);
        // Written by this child alone, so it has to end at exactly kEach whatever the partner
        // does; it shows that saving Coins does not disturb other keys.
        store.SetInt(mine, i);
      }
      return store.GetInt(mine) == kEach ? 0 : 1;
    }));
  }
  // Both start together; a child whose partner failed to fork still ends.
  EXPECT_EQ(::write(go[1], "gg", 2), 2);
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : children) {
    // waitpid with -1 would wait for any child at all, so a failed fork must stop the test here.
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An exit code of 0 counts only after a normal exit; a child ended by a signal fails as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Saved(dir.path()),
            (SettingsMap{{"Coins", 2 * kEach}, {"child_0", kEach}, {"child_1", kEach}}));
}

TEST(DatabaseSettingsStoreTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewValues) {
  // On tmpfs a save costs microseconds, so the kills land inside its steps rather than in fsync.
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  TempFolder dir(base);
  // What the database must hold. It is updated each round and compared as a whole, so a change to
  // any of the 150 unrelated keys would also show.
  SettingsMap content;  // a realistic store: a few kilobytes
  for (int i = 0; i < 150; ++i)
    content["pad_" + std::to_string(i)] = i * 7919;
  content["Round"] = 0;
  content["Step"] = 0;
  // The first store takes them from an old settings file.
  WriteFile(dir.path() / "settings.txt", SerializeSettings(content));

  // Kills are spread over the first few saves of each child, whatever a save costs here
  // (sanitizers, a loaded machine): the parent keeps a running average of its own saves.
  double saveMicros = 0;
  auto timedSave = [&](SqliteSettingsStore& store) {
    const auto start = std::chrono::steady_clock::now();
    store.SetInt("Step", 0);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    // The first measurement is taken as it is; later ones count a quarter. After 100 and then 200
    // microseconds the average is 125, so one slow save moves it only a little.
    saveMicros = saveMicros == 0 ? took.count() : 0.75 * saveMicros + 0.25 * took.count();
  };
  {
    SqliteSettingsStore store(dir.path(), {});
    // Gives the average a few samples before the first kill is timed. The store is closed before
    // the loop, because an SQLite connection must not be carried across a fork.
    for (int i = 0; i < 5; ++i)
      timedSave(store);
  }
  // Each child writes a byte once its store is open, so the time until the kill is measured from
  // there and not from the fork.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Chooses the wait before each kill, from 0 to about four average saves. The seed fixes the
  // sequence, but the moments still vary with the measured time.
  std::mt19937 rng(7);
  int rounds = 0, tookNew = 0;
  // At least 150 kills, up to 250 while the test stays short (sanitizer builds are slower).
  const auto softEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  for (int round = 1; round <= 250 && (round <= 150 || std::chrono::steady_clock::now() < softEnd);
       ++round) {
    ++rounds;
    // Saves of varying length, all longer than the parent's Step=0 below: a longer save cut
    // short must not leave its tail behind.
    const int roundValue = round % 2 ? round : round * 1000000;
    // The child opens a store of its own, and the parent's store of the last round is already
    // closed, so no connection is shared between the two.
    const pid_t pid = Spawn([&] {
      SqliteSettingsStore store(dir.path(), {});
      if (::write(ready[1], "r", 1) != 1)
        return 1;
      // Round is saved before any Step, so a database that shows a Step from this child must also
      // show its Round; the comparison below relies on this order.
      store.SetInt("Round", roundValue);
      for (int step = 1;; ++step)
        store.SetInt("Step", step % 2 ? 10 + step : step * 1000000);
    });
    ASSERT_GT(pid, 0);
    pollfd started{ready[0], POLLIN, 0};
    char byte;
    // Waits at most 10 seconds, so a child that hangs while opening the store ends the test
    // instead of blocking it.
    if (::poll(&started, 1, 10000) != 1 || ::read(ready[0], &byte, 1) != 1) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      FAIL() << "round " << round << ": the child did not start";
    }
    ::usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(4 * saveMicros + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child's loop has no end, so any other way out means it failed or crashed by itself and
    // the round proved nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

    // The next game start reads the database without a complaint, as the old or new values.
    LogLines log;
    SqliteSettingsStore store(dir.path(), log.Sink());
    ASSERT_TRUE(log.lines.empty()) << "round " << round << "\n" << log.Joined();
    const auto all = store.All();
    const SettingsMap now(all.begin(), all.end());
    // Round differs in every round (1, 2000000, 3 and so on), so one finished save by this child
    // is enough to make the maps differ.
    if (now != content) {  // else the kill came before the first save was done
      ++tookNew;
      content["Round"] = roundValue;
      // How far the child got is unknown, so its Step is taken as found. All other keys must match
      // exactly; a missing Step becomes -1 and fails the comparison.
      content["Step"] = now.count("Step") ? now.at("Step") : -1;
      ASSERT_EQ(now, content) << "round " << round;
    }
    // And its first save is not spoiled by what a cut-short save left behind.
    timedSave(store);
    // timedSave has just set Step to 0, so both the database and the expectation start the next
    // round from there.
    content["Step"] = 0;
    ASSERT_EQ(Saved(dir.path()), content) << "round " << round;
    ASSERT_TRUE(log.lines.empty()) << "round " << round << "\n" << log.Joined();
  }
  ::close(ready[0]);
  ::close(ready[1]);
  // Without this the test could pass with kills that all came before the first save, where nothing
  // is at risk.
  EXPECT_GT(tookNew, rounds / 4);  // the children did save before they were killed
  EXPECT_FALSE(fs::exists(dir.path() / "railflow.db.bad"));
}

// ---------------------------------------------------------------------------------------------
// The old settings file, and files that are not files at all

TEST(DatabaseSettingsStoreTest, TheOldSettingsFileIsImportedOnceIntoANewDatabase) {
  const std::string old = kHeader + "Coins=50\nlevel_count=7\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;  // what the folder holds besides settings.txt
    std::string oldFile;
    Entries read;
    // How many lines must name the old settings file; lines about other files are not counted.
    int problemLines;
  };
  const std::vector<Case> cases = {
      {"no database yet", [](const fs::path&) {}, old, {{"Coins", 50}, {"level_count", 7}}, 0},
      {"an empty database file",
       [](const fs::path& f) { WriteFile(f / "railflow.db", ""); },
       old,
       {{"Coins", 50}, {"level_count", 7}},
       0},
      {"a database already",
       [](const fs::path& f) { SqliteSettingsStore(f, {}).SetInt("Coins", 2); },
       old,
       {{"Coins", 2}},
       0},
      {"a damaged database made fresh",
       [](const fs::path& f) { WriteFile(f / "railflow.db", "not a database"); },
       old,
       {},
       0},
      {"a damaged old file, as far as it is valid",
       [](const fs::path&) {},
       kHeader + "Coins=50\n%%%\nlevel_count=9999999999\n",
       {{"Coins", 50}},
       2},
      {"an old file of another version",
       [](const fs::path&) {},
       "railflow-settings 2\nCoins=50\n",
       {},
       1},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    c.before(dir.path());
    WriteFile(dir.path() / "settings.txt", c.oldFile);
    LogLines log;
    {
      SqliteSettingsStore store(dir.path(), log.Sink());
      EXPECT_EQ(store.All(), c.read) << c.name;
      store.SetInt("Music", 1);
    }
    // The path and colon in the searched text leave out other lines, such as the one about a
    // damaged railflow.db.
    EXPECT_EQ(log.Count("settings: " + (dir.path() / "settings.txt").string() + ": "),
              c.problemLines)
        << c.name << "\n"
        << log.Joined();
    EXPECT_EQ(ReadFile(dir.path() / "settings.txt"), c.oldFile) << c.name << ": left in place";
    // Never again: a later start does not take the old file in, even when it changed.
    WriteFile(dir.path() / "settings.txt", kHeader + "Coins=999\nlevel_count=999\n");
    LogLines next;
    SqliteSettingsStore again(dir.path(), next.Sink());
    Entries expected = c.read;
    expected.emplace_back("Music", 1);
    // Music was appended at the end, but the store lists by key, so the expectation is put in the
    // same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(again.All(), expected) << c.name;
    EXPECT_TRUE(next.lines.empty()) << c.name << "\n" << next.Joined();
  }
}

TEST(DatabaseSettingsStoreTest, AnOversizedOldFileIsImportedAsFarAsTheLimit) {
  TempFolder dir;
  std::string text = kHeader;
  // Starting at 100000 keeps every key at six digits and so every line at 12 bytes.
  for (int i = 0; text.size() < kMaxSettingsFileBytes + 2000; ++i)
    text += "key" + std::to_string(100000 + i) + "=1\n";
  WriteFile(dir.path() / "settings.txt", text);
  // The expectation comes from the reader itself, whose limit has its own test above; here only
  // the store's import is checked against it.
  const SettingsMap within = ParseSettings(text).value_or(SettingsMap{});
  LogLines log;
  SqliteSettingsStore store(dir.path(), log.Sink());
  const auto all = store.All();
  EXPECT_EQ(SettingsMap(all.begin(), all.end()), within);
  EXPECT_EQ(log.Count("larger than 65536"), 1) << log.Joined();
  store.SetInt("Coins", 5);
  // One more than was imported: Coins is not among the generated keys, and the save dropped none
  // of them.
  EXPECT_EQ(Saved(dir.path()).size(), within.size() + 1);
}

// Runs `body` in a child process and returns what it wrote, or nullopt if it has not finished
// within `seconds`: a store waiting on a file would otherwise hang the whole test run.
std::optional<std::string> OutputOfChild(const std::function<std::string()>& body,
                                         int seconds = 30) {
  // The parent closes its write end after the fork. If it kept it open, the pipe would never
  // report its end and the loop below would run until the deadline.
  int out[2];
  if (::pipe(out) != 0)
    return std::nullopt;
  const pid_t pid = Spawn([&] {
    ::close(out[0]);
    const std::string text = body();
    // A short write counts as failure, so that cut-off output is not taken for the whole.
    return ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
  });
  ::close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string text;
  for (;;) {
    // Worked out again on each pass, so the limit covers the whole run of the child and not each
    // wait for data.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    // Anything but 1 means a timeout or an error. The child is then killed and also waited for, so
    // that no zombie process is left behind.
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::close(out[0]);
      return std::nullopt;
    }
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // Zero is the end of the pipe, reached once the child has exited and its write end is gone.
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Complete output is not enough: a child that crashed or could not write everything also gives
  // nullopt.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

TEST(DatabaseSettingsStoreTest, DatabaseThatIsNotAFileIsLeftAloneWithOneLineAndNoWait) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> stillThere;
  };
  // Each check looks at the entry itself and does not follow a link, so replacing the symlink with
  // a regular file, for example, would be noticed.
  const Case cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       [](const fs::path& f) { return fs::is_fifo(fs::symlink_status(f)); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); },
       [](const fs::path& f) { return fs::is_directory(fs::symlink_status(f)); }},
      {"a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       [](const fs::path& f) { return fs::read_symlink(f) == "/dev/zero"; }},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const fs::path file = dir.path() / "railflow.db";
    c.make(file);
    // Opening a FIFO can block for good, so the store runs in a child with a time limit. Failures
    // recorded there would not reach this process, so the value and the log come back as text: the
    // value on the first line, the log after it.
    const auto out = OutputOfChild([&] {
      LogLines log;
      SqliteSettingsStore store(dir.path(), log.Sink());
      store.SetInt("Coins", 3);
      store.SetInt("Coins", 4);
      store.SetInt("level_count", 2);
      return std::to_string(store.GetInt("Coins")) + "\n" + log.Joined();
    });
    ASSERT_TRUE(out.has_value()) << c.name << ": the store waited on the file";
    std::istringstream lines(*out);
    std::string coins;
    std::getline(lines, coins);
    EXPECT_EQ(coins, "4") << c.name;
    std::vector<std::string> logged;
    for (std::string line; std::getline(lines, line);)
      logged.push_back(line);
    // Three saves, one line: the store gives up on the file once and goes on in memory.
    ASSERT_EQ(logged.size(), 1u) << c.name << "\n" << *out;
    EXPECT_NE(logged[0].find(file.string()), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("kept in memory"), std::string::npos) << logged[0];
    EXPECT_TRUE(c.stillThere(file)) << c.name;
  }
}

TEST(DatabaseSettingsStoreTest, AFolderOrFileThatCannotBeUsedWarnsThePlayerOnce) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> folder;
  };
  // Three ways for opening to fail: the folder is a regular file, the folder is a device, or the
  // database's own name is taken by a folder.
  const Case cases[] = {
      {"a file for the folder",
       [](const fs::path& dir) {
         WriteFile(dir / "blocker", "");
         return dir / "blocker";
       }},
      {"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }},
      {"a folder for the file",
       [](const fs::path& dir) {
         fs::create_directories(dir / "railflow" / "railflow.db");
         return dir / "railflow";
       }},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    LogLines log, warnings;
    {
      SqliteSettingsStore store(c.folder(dir.path()), log.Sink(), warnings.Sink());
      for (int coins = 1; coins <= 3; ++coins)
        store.SetInt("Coins", coins);
      // The values still work for this run even though none of them can be saved.
      EXPECT_EQ(store.GetInt("Coins"), 3) << c.name;
    }
    ASSERT_EQ(warnings.lines.size(), 1u) << c.name << "\n" << warnings.Joined();
    EXPECT_EQ(warnings.lines[0].rfind("settings: ", 0), 0u) << warnings.lines[0];
    // The warning also reaches the log, exactly once, although three saves were tried.
    EXPECT_EQ(log.Count(warnings.lines[0]), 1) << c.name << "\n" << log.Joined();
  }
}

TEST(DatabaseSettingsStoreTest, KeepsTheLevelRecordInOrderAcrossStarts) {
  TempFolder dir;
  // The seed 18446744073709551615 is the largest 64-bit unsigned value, while SQLite's integers
  // are signed, so it shows that seeds above the signed range come back unchanged. The times are
  // exact in binary, so comparing them with == is sound.
  const std::vector<LevelEventRecord> events = {
      {"started", 18446744073709551615ull, 7, 7, 0, 0.0, 1766534400, std::nullopt},
      {"won", 18446744073709551615ull, 7, 7, 12, 9.5, 1766534410, std::nullopt},
      {"started", 3, 9, 6, 0, 13.5, 1766534414, std::nullopt},
      {"lost", 3, 9, 6, 4, 20.25, 1766534421, "dead_end"},
  };
  {
    SqliteSettingsStore store(dir.path(), {});
    store.Record(events[0]);
    store.Record(events[1]);
    store.Checkpoint();
    EXPECT_EQ(ReadLevelEvents(dir.path()),
              std::vector<LevelEventRecord>(events.begin(), events.begin() + 2));
    // After the checkpoint the database file holds them without its write-ahead log.
    fs::create_directory(dir.path() / "copy");
    // Taken while the store is open, and without the -wal file beside it: rows that were still
    // only in that log would be missing from the copy.
    fs::copy_file(dir.path() / "railflow.db", dir.path() / "copy" / "railflow.db");
    EXPECT_EQ(ReadLevelEvents(dir.path() / "copy"),
              std::vector<LevelEventRecord>(events.begin(), events.begin() + 2));
  }
  {
    SqliteSettingsStore store(dir.path(), {});
    store.Record(events[2]);
    store.Record(events[3]);
  }
  // The second start appends to the record: the earlier two events come first and the new ones
  // follow in the order they were recorded.
  EXPECT_EQ(ReadLevelEvents(dir.path()), events);
  // Reading is free of side effects: a folder that does not exist gives an empty record and is not
  // created.
  EXPECT_TRUE(ReadLevelEvents(dir.path() / "nowhere").empty());
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

// A database as the first version of the level record made it: no reason for a lost level.
void MakeDatabaseWithoutReasons(const fs::path& folder) {
  // Builds the tables by hand, since a current store would create them with the reason column. The
  // row leaves out id, which SQLite assigns.
  ExecOn(folder,
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
         "WITHOUT ROWID;"
         "CREATE TABLE level_events(id INTEGER PRIMARY KEY, event TEXT NOT NULL, "
         "seed INTEGER NOT NULL, rows INTEGER NOT NULL, cols INTEGER NOT NULL, "
         "chain_length INTEGER NOT NULL, game_time REAL NOT NULL, wall_time INTEGER NOT NULL);"
         "INSERT INTO settings VALUES('Coins', 5);"
         "INSERT INTO level_events(event, seed, rows, cols, chain_length, game_time, wall_time) "
         "VALUES('lost', 4, 7, 7, 6, 12.5, 1766534400);"
         "PRAGMA user_version = 1;");
}

TEST(DatabaseSettingsStoreTest, AnOlderLevelRecordIsReadAndGainsTheLossReason) {
  TempFolder dir;
  MakeDatabaseWithoutReasons(dir.path());
  const LevelEventRecord old{"lost", 4, 7, 7, 6, 12.5, 1766534400, std::nullopt};
  // Reading must cope with the missing column by itself, as no store has opened this database yet.
  EXPECT_EQ(ReadLevelEvents(dir.path()), std::vector<LevelEventRecord>{old})
      << "read as it is, before any game opened it";
  const LevelEventRecord now{"lost", 4, 7, 7, 9, 30.0, 1766534460, "crossed"};
  {
    SqliteSettingsStore store(dir.path(), {});
    EXPECT_EQ(store.GetInt("Coins"), 5);
    store.Record(now);
  }
  // The old row keeps an absent reason after the column is added, and the new row carries its own.
  EXPECT_EQ(ReadLevelEvents(dir.path()), (std::vector<LevelEventRecord>{old, now}));
  {
    // Opening it again finds the column there and adds nothing.
    SqliteSettingsStore store(dir.path(), {});
    store.Record(now);
  }
  EXPECT_EQ(ReadLevelEvents(dir.path()), (std::vector<LevelEventRecord>{old, now, now}));
}

TEST(DatabaseSettingsStoreTest, TheStoreFilesAreKnownByName) {
  struct Case {
    const char* name;
    bool storeFile;
  };
  // A name counts only if it matches to the end: a database or a .bad copy, numbered or not, may
  // be followed by -wal or -shm, but one more character, as in railflow.db-wal2, makes it a
  // stranger. A suffix alone or a longer prefix does not count either.
  const Case cases[] = {
      {"railflow.db", true},
      {"railflow.db-wal", true},
      {"railflow.db-shm", true},
      {"railflow.db-journal", true},
      {"railflow.db.bad", true},
      {"railflow.db.bad.2", true},
      {"railflow.db.bad.2-wal", true},
      {"railflow.db.bad-shm", true},
      {"settings.txt", true},
      {"settings.txt.tmp", true},
      {"settings.lock", true},
      {"settings.txt.bad.3", true},
      {"railflow.db2", false},
      {"railflow.db.badly", false},
      {"railflow.db-wal2", false},
      {"my-railflow.db", false},
      {"railflow.dbx-wal", false},
      {"settings.txt2", false},
      {"-wal", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSettingsStoreFileName(c.name), c.storeFile) << c.name;
}

TEST(DataFolderTest, PrefersXdgDataHomeThenHomeThenTheWorkingFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // An empty variable counts as unset. A relative XDG path is passed over too, as it would point
  // to a different folder depending on where the game was started. The working folder serves only
  // when neither variable is usable.
  const std::vector<Case> cases = {
      {"/data", "/home/ann", "/data/railflow"},
      {nullptr, "/home/ann", "/home/ann/.local/share/railflow"},
      {"", "/home/ann", "/home/ann/.local/share/railflow"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/railflow"},
      {nullptr, nullptr, "./railflow-data"},
      {"", "", "./railflow-data"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataFolderFrom(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace rf
