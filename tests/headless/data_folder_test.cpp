// The real railflow binary and the player's data folder: a headless run leaves the player's saves
// alone unless it is given a folder, and a folder that cannot be used is said once on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  return testing::ReadFile(path);
}

// Every file below `folder` with its content.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Folders get an entry too, so a run that only adds or removes an empty folder still changes the
  // map.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files[entry.path().string()] = entry.is_regular_file() ? Read(entry.path()) : "<folder>";
  return files;
}

struct Result {
  // Stays -1 when the binary cannot be started or is ended by a signal; a real exit status is
  // never negative.
  int status = -1;
  std::string out;
  std::string err;
};

// Each test has a folder of its own, named after the process and the test, so tests running side
// by side do not share files.
class DataFolder : public ::testing::Test {
 protected:
  DataFolder() {
    dir = fs::temp_directory_path() /
          ("railflow-data-folder-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "xdg" / "railflow");
  }
  ~DataFolder() override {
    // With an error code the removal reports failure instead of throwing, and a throw out of a
    // destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Runs the binary in `dir` with HOME and XDG_DATA_HOME inside it.
  Result Run(std::vector<std::string> args) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    std::string binary = RAILFLOW_BINARY;
    // The list holds pointers into `binary` and `args`, so those strings must stay unchanged until
    // the process has been started. The null pointer added last marks its end.
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string home = "HOME=" + (dir / "home").string();
    std::string xdg = "XDG_DATA_HOME=" + (dir / "xdg").string();
    // The run gets these two variables and nothing else, so it cannot find the real home of
    // whoever runs the tests.
    std::vector<char*> env{home.data(), xdg.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data()) == 0) {
      int wstatus = 0;
      if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&files);
    // Both outputs are read and then deleted, so that comparing Contents before and after sees
    // only what the binary itself left.
    r.out = Read(out);
    r.err = Read(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path dir;
};

TEST_F(DataFolder, HeadlessRunsWithoutADataDirLeaveThePlayersSavesAlone) {
  std::ofstream(dir / "xdg" / "railflow" / "settings.txt") << "railflow-settings 1\nCoins=50\n";
  const auto before = Contents(dir);
  // A state of "-" goes to standard output, where the tests below look for it.
  const std::vector<std::string> run = {"--headless", "--seed",     "7",       "--frames",
                                        "3600",       "--autoplay", "--state", "-"};
  const Result first = Run(run);
  const Result second = Run(run);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  // Had the first run saved its coins, the second would have started with them and printed a
  // different state.
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out.find("\"Coins\":50"), std::string::npos) << "the player's coins were read";
  EXPECT_NE(first.out.find("\"levels_won\":"), std::string::npos) << first.out;
  EXPECT_EQ(first.err, "");

  std::vector<std::string> preset = run;
  preset.insert(preset.end(), {"--set", "Coins=100"});
  const Result set = Run(preset);
  ASSERT_EQ(set.status, 0) << set.err;
  // The run's own coins are added to the preset, not to the player's 50.
  const size_t coins = first.out.find("\"settings\":{\"Coins\":");
  ASSERT_NE(coins, std::string::npos) << first.out;
  // The searched text is 20 characters long, so the number starts right after it, and stoi stops
  // at the first character that is not a digit. If the plain run earned 7 coins, the preset one
  // must show 107.
  const int earned = std::stoi(first.out.substr(coins + 20));
  EXPECT_GT(earned, 0);
  EXPECT_NE(set.out.find("\"settings\":{\"Coins\":" + std::to_string(100 + earned)),
            std::string::npos)
      << set.out;
  EXPECT_EQ(Contents(dir), before);
}

TEST_F(DataFolder, AFolderThatCannotBeUsedIsSaidOnceOnStandardError) {
  std::ofstream(dir / "plain-file") << "not a folder\n";
  // A folder takes the name railflow.db here, so "taken" itself exists and the trouble lies one
  // level further down.
  fs::create_directories(dir / "taken" / "railflow.db");
  for (const char* folder : {"plain-file", "/dev/null", "taken"}) {
    // Two preset settings and 600 played frames must still give one warning, not one for each
    // attempt to save.
    const Result r =
        Run({"--headless", "--frames", "600", "--seed", "3", "--autoplay", "--data-dir", folder,
             "--log", "run.log", "--set", "Coins=4", "--set", "Music=1"});
    EXPECT_EQ(r.status, 0) << folder << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << folder << "\n" << r.err;
    ASSERT_EQ(r.err.rfind("railflow: settings: ", 0), 0u) << folder << "\n" << r.err;
    // The log holds the same line without the program's name. The newline stays in the searched
    // text, so the logged line must end there too.
    const std::string line = r.err.substr(std::string("railflow: ").size());
    EXPECT_NE(Read(dir / "run.log").find(line), std::string::npos) << folder << "\n" << line;
  }
}

}  // namespace
}  // namespace rf
