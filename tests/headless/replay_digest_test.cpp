// Replays a table of seeds, maze sizes, scripts and both built-in players and compares a digest
// of each run's log and state with the recorded one, so that a change meant to keep the game as
// it is (a clean-up, a speed-up) is shown to keep every byte. A change that is meant to alter
// what the game does re-records the table:
//   RAILFLOW_RECORD_REPLAYS=1 build/debug/tests/railflow_tests --gtest_filter='ReplayDigest*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "headless/runner.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

struct Replay {
  std::string name;
  std::vector<std::string> args;
  std::string script;  // empty: no script
};

// A loop that comes back onto the start cell, a drag that lifts half-way and is finished by the
// built-in player, a cancelled touch, a second finger and the drive key.
constexpr const char* kLoopOntoStart =
    "1 down 1 3\n5 move 1 4\n9 move 1 5\n13 move 2 5\n17 move 3 5\n21 move 3 4\n25 move 3 3\n"
    "29 move 3 2\n33 move 3 1\n37 move 2 1\n41 move 1 1\n45 move 1 2\n49 move 1 3\n53 move 0 3\n"
    "57 up\n";
constexpr const char* kHalfDrawn = "1 down 1 3\n6 move 2 3\n11 move 3 3\n16 up\n";
constexpr const char* kEveryInput =
    "1 down 1 3\n4 move 2 3\n8 second down\n12 second up\n16 key P down\n20 move 3 3\n"
    "24 key P up\n28 cancel\n40 down 3 3\n44 move 4 3\n48 pointer 100 200\n52 up\n";

std::vector<Replay> Table() {
  std::vector<Replay> table;
  for (const char* seed : {"1", "7", "42", "2024"}) {
    for (const auto& [rows, cols] : std::vector<std::pair<const char*, const char*>>{
             {"7", "7"}, {"9", "11"}, {"15", "15"}, {"31", "31"}}) {
      for (const char* player : {"--autoplay", "--autoplay=cross"}) {
        table.push_back(
            {std::string("seed") + seed + "-" + rows + "x" + cols + player,
             {"--seed", seed, "--rows", rows, "--cols", cols, "--frames", "3000", player},
             ""});
      }
    }
  }
  table.push_back({"loop-onto-start", {"--seed", "7", "--frames", "900"}, kLoopOntoStart});
  table.push_back(
      {"half-drawn-then-player", {"--seed", "7", "--frames", "3000", "--autoplay"}, kHalfDrawn});
  table.push_back({"every-input", {"--seed", "5", "--frames", "1200"}, kEveryInput});
  table.push_back(
      {"coins-preset", {"--seed", "3", "--frames", "2000", "--autoplay", "--set", "Coins=5"}, ""});
  return table;
}

uint64_t Fnv1a(const std::string& bytes, uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Read(const fs::path& path) {
  return testing::ReadFile(path);
}

// Runs one replay in a folder of its own and returns the digest of its log and state.
std::string DigestOf(const Replay& replay, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> args = replay.args;
  if (!replay.script.empty()) {
    std::ofstream(dir / "script.txt") << replay.script;
    args.insert(args.end(), {"--script", (dir / "script.txt").string()});
  }
  args.insert(args.end(), {"--headless", "--data-dir", (dir / "data").string(), "--log",
                           (dir / "log.txt").string(), "--state", (dir / "state.json").string()});
  auto parsed = ParseOptions(args);
  if (auto* error = std::get_if<OptionError>(&parsed))
    return "options refused: " + error->message;
  if (RunHeadless(std::get<RunOptions>(parsed)) != 0)
    return "run failed";
  std::ostringstream digest;
  digest << std::hex << Fnv1a(Read(dir / "state.json"), Fnv1a(Read(dir / "log.txt")));
  return digest.str();
}

fs::path RecordFile() {
  return fs::path(RAILFLOW_SOURCE_DIR) / "tests" / "headless" / "replay_digests.txt";
}

std::map<std::string, std::string> ReadRecord() {
  std::map<std::string, std::string> record;
  std::ifstream in(RecordFile());
  std::string name, digest;
  while (in >> name >> digest)
    record[name] = digest;
  return record;
}

TEST(ReplayDigest, EveryReplayGivesTheRecordedBytes) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("railflow-replay-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  const bool recording = std::getenv("RAILFLOW_RECORD_REPLAYS") != nullptr;
  const std::map<std::string, std::string> record = ReadRecord();
  std::ostringstream fresh;
  for (const Replay& replay : Table()) {
    const std::string digest = DigestOf(replay, dir / replay.name);
    fresh << replay.name << ' ' << digest << '\n';
    if (recording)
      continue;
    auto it = record.find(replay.name);
    ASSERT_NE(it, record.end()) << replay.name << " is not recorded: record the table again";
    EXPECT_EQ(digest, it->second) << replay.name << " gives other bytes than recorded";
  }
  fs::remove_all(dir);
  if (recording)
    std::ofstream(RecordFile()) << fresh.str();
}

}  // namespace
}  // namespace rf
