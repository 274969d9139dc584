// What the real railflow binary does with the files it is asked to write (--log, --state,
// --screenshot): a run that fails leaves them as they were, two outputs may not be one file, the
// settings store's files are never outputs, and devices and pipes are written directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headless/railflow_process.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

constexpr bool kWindowBuild = RAILFLOW_HAS_WINDOW;
const std::vector<EnvironmentChange> kNoDisplay = {{"DISPLAY", std::nullopt},
                                                   {"WAYLAND_DISPLAY", std::nullopt},
                                                   {"SDL_VIDEODRIVER", std::nullopt}};

class OutputFiles : public RailflowProcess {
 protected:
  OutputFiles() {
    WriteFile("old.log", "the log of an earlier run\n");
    WriteFile("old.json", "{\"an\":\"earlier state\"}\n");
  }

  std::set<std::string> FilesInDir() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.insert(entry.path().filename().string());
    return names;
  }

  void ExpectOldOutputs(const std::string& shown) const {
    EXPECT_EQ(Read("old.log"), "the log of an earlier run\n") << shown;
    EXPECT_EQ(Read("old.json"), "{\"an\":\"earlier state\"}\n") << shown;
  }
};

std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const std::string& a : args)
    shown += a + " ";
  return shown;
}

// A run that fails leaves every output as it was, and no temporary file behind.
TEST_F(OutputFiles, AFailedRunLeavesEveryOutputAsItWas) {
  struct Case {
    std::vector<std::string> args;
    std::vector<EnvironmentChange> environment;
    bool needsWindow;
  };
  const Case cases[] = {
      {{"--headless", "--log", "old.log", "--state", "/dev/full"}, {}, false},
      {{"--headless", "--state", "old.json", "--log", "/dev/full"}, {}, false},
      // No display to open a window on.
      {{"--log", "old.log", "--state", "old.json", "--screenshot", "old.png"}, kNoDisplay, true},
      // A video driver that cannot make an OpenGL window.
      {{"--log", "old.log", "--state", "old.json"}, {{"SDL_VIDEODRIVER", "dummy"}}, true},
  };
  WriteFile("old.png", "an earlier picture");
  const std::set<std::string> before = FilesInDir();
  for (const Case& c : cases) {
    if (c.needsWindow && !kWindowBuild)
      continue;
    std::vector<std::string> args = {"--frames", "3", "--data-dir", "data"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = Run(args, c.environment);
    EXPECT_EQ(r.status, 1) << Shown(args) << r.err;
    ExpectOldOutputs(Shown(args));
    EXPECT_EQ(Read("old.png"), "an earlier picture");
    EXPECT_EQ(FilesInDir(), before) << Shown(args);
  }
}

TEST_F(OutputFiles, TwoOutputsThatAreOneFileAreRefused) {
  fs::create_directory(dir / "sub");
  fs::create_symlink("old.log", dir / "link.log");
  fs::create_hard_link(dir / "old.json", dir / "hard.json");
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // the end of the one line on standard error
    bool window = false;   // --screenshot is an output of the window only
  };
  std::vector<Case> cases = {
      {{"--log", "old.log", "--state", "old.log"},
       "railflow: --state: 'old.log' is the same file "
       "as --log\n"},
      {{"--log", "old.log", "--state", "sub/../old.log"}, "is the same file as --log\n"},
      {{"--log", "link.log", "--state", "old.log"}, "is the same file as --log\n"},
      {{"--log", "hard.json", "--state", "old.json"}, "is the same file as --log\n"},
      // Files that do not exist yet are compared by the path they resolve to.
      {{"--log", "new.txt", "--state", "./sub/../new.txt"}, "is the same file as --log\n"},
  };
  if (kWindowBuild) {
    cases.push_back({{"--state", "old.json", "--screenshot", "old.json"},
                     "railflow: --screenshot: 'old.json' is the same file as --state\n",
                     true});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--frames", "3", "--data-dir", "data"};
    if (!c.window)
      args.push_back("--headless");
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_TRUE(r.err.ends_with(c.expected)) << Shown(args) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    ExpectOldOutputs(Shown(args));
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
  }
}

TEST_F(OutputFiles, TheSettingsStoreFilesAreNeverOutputs) {
  const std::string settings = "railflow-settings 1\nCoins=12\n";
  fs::create_directories(dir / "xdg" / "railflow");
  WriteFile("data/settings.txt", settings);
  WriteFile("xdg/railflow/settings.txt", settings);
  fs::create_hard_link(dir / "data/settings.txt", dir / "hard-settings.txt");
  fs::create_directory_symlink("data", dir / "linked-data");
  struct Case {
    std::vector<std::string> args;  // a run without --data-dir uses the default data folder
  };
  const Case cases[] = {
      {{"--data-dir", "data", "--log", "data/settings.txt"}},
      {{"--data-dir", "data", "--state", "data/settings.lock"}},
      {{"--data-dir", "data", "--state", "data/settings.txt.tmp"}},
      {{"--data-dir", "data", "--log", "data/settings.txt.bad"}},
      {{"--data-dir", "data", "--log", "data/settings.txt.bad.2"}},
      {{"--data-dir", "data", "--log", "linked-data/settings.txt"}},
      {{"--data-dir", "linked-data", "--log", "data/settings.txt"}},
      {{"--data-dir", "data", "--log", "hard-settings.txt"}},
      {{"--log", "xdg/railflow/settings.txt"}},
      {{"--data-dir", "data", "--log", "data/railflow.db"}},
      {{"--data-dir", "data", "--state", "data/railflow.db-wal"}},
      {{"--data-dir", "data", "--log", "data/railflow.db-shm"}},
      {{"--data-dir", "data", "--log", "data/railflow.db-journal"}},
      {{"--data-dir", "data", "--log", "data/railflow.db.bad"}},
      {{"--data-dir", "data", "--state", "data/railflow.db.bad.3"}},
      {{"--data-dir", "linked-data", "--log", "data/railflow.db"}},
      {{"--log", "xdg/railflow/railflow.db"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_NE(r.err.find("is a file of the settings store in"), std::string::npos)
        << Shown(args) << r.err;
    EXPECT_EQ(Read("data/settings.txt"), settings) << Shown(args);
    EXPECT_EQ(Read("xdg/railflow/settings.txt"), settings) << Shown(args);
    EXPECT_FALSE(fs::exists(dir / "data/settings.lock")) << Shown(args);
  }
  // Other files in the data folder are the user's to write.
  const ProcessResult r =
      Run({"--headless", "--frames", "3", "--data-dir", "data", "--log", "data/run.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Read("data/run.log").starts_with("Seed ")) << Read("data/run.log");
}

// A device, a pipe or standard output is written as it is: never emptied, never replaced.
TEST_F(OutputFiles, DevicesAndPipesAreWrittenDirectly) {
  const ProcessResult r = Run({"--headless", "--frames", "2", "--seed", "5", "--data-dir", "data",
                               "--log", "/dev/null", "--state", "/dev/stdout"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\"frame\":2,")) << r.out;
  EXPECT_TRUE(r.out.ends_with("}\n")) << r.out;
  const ProcessResult both = Run({"--headless", "--frames", "1", "--seed", "5", "--data-dir",
                                  "data", "--log", "-", "--state", "/dev/stdout"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(both.out.starts_with("Seed 5\n")) << both.out;
  EXPECT_NE(both.out.find("\n{\"frame\":1,"), std::string::npos) << both.out;
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode)) << "/dev/null is still the device";
}

// A run that ends well replaces the file a link names and keeps the link.
TEST_F(OutputFiles, ALinkedOutputKeepsItsLink) {
  fs::create_symlink("old.json", dir / "link.json");
  const ProcessResult r = Run({"--headless", "--frames", "1", "--data-dir", "data", "--state",
                               "link.json", "--log", "old.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_TRUE(Read("old.json").starts_with("{\"frame\":1,")) << Read("old.json");
  EXPECT_TRUE(Read("old.log").starts_with("Seed ")) << Read("old.log");
}

}  // namespace
}  // namespace rf
