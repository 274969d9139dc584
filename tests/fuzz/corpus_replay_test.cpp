// Replays the fuzzers' corpus (fuzz/corpus/<fuzzer>/) through the same entry functions, so the
// inputs the fuzzers found keep being tried in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace rf::fuzz {
namespace {

namespace fs = std::filesystem;

using Entry = Fault (*)(const uint8_t*, size_t);

// Runs every file of the fuzzer's corpus folder; returns how many there were.
size_t Replay(const char* fuzzer, Entry entry) {
  const fs::path folder = fs::path(RAILFLOW_SOURCE_DIR) / "fuzz" / "corpus" / fuzzer;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file())
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const Fault fault = entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(fault.has_value()) << file.filename().string() << ": " << *fault;
  }
  return files.size();
}

TEST(FuzzCorpus, ScriptReader) {
  EXPECT_GE(Replay("script_fuzzer", &rf::fuzz::Script), 10u);
}

TEST(FuzzCorpus, SettingsReader) {
  EXPECT_GE(Replay("settings_fuzzer", &rf::fuzz::Settings), 10u);
}

TEST(FuzzCorpus, WholeRuns) {
  EXPECT_GE(Replay("run_fuzzer", &rf::fuzz::Run), 10u);
}

// The run check is what makes a whole run fail: a level that begins without exactly two start
// records, or an empty chain, is reported.
TEST(FuzzCorpus, RunCheckReportsABrokenChain) {
  GameSession session(SessionOptions{});
  Scene& scene = session.scene();
  RailsPlacer& placer = *GameManager::Instance(scene)->railsPlacer.Get();
  detail::RunChecker checker;
  session.Step(1.0f / 60.0f);
  EXPECT_FALSE(checker.AfterFrame(scene));
  placer.placedRails.push_back(MakeStartRecord());
  placer.endRail = std::make_shared<PlacedRail>();  // as a new build would
  EXPECT_TRUE(checker.AfterFrame(scene)) << "three start records";
  placer.placedRails.clear();
  EXPECT_TRUE(checker.AfterFrame(scene)) << "an empty chain";
}

}  // namespace
}  // namespace rf::fuzz
