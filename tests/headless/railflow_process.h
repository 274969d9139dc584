// Runs the real railflow binary in a folder of its own, for the tests of what it does with its
// command line, its input files and its output files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace rf {

struct ProcessResult {
  int status = -1;  // the exit status; -1 if the process did not exit by itself
  std::string out;
  std::string err;
};

// An environment variable for the run: a value, or nothing to unset it.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

using testing::ReadFile;

class RailflowProcess : public ::testing::Test {
 protected:
  RailflowProcess() {
    dir = std::filesystem::temp_directory_path() /
          ("railflow-process-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
  }
  ~RailflowProcess() override {
    std::error_code ignored;
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir, ignored);
  }

  // Runs the binary in `dir` with these arguments, nothing on its input and XDG_DATA_HOME in
  // `dir`. Standard output is a pipe, as in `railflow ... | jq`.
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::vector<EnvironmentChange>& environment = {}) {
    const std::filesystem::path err = dir / "stderr.txt";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
      return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeEnds[0]);
      std::vector<char*> argv;
      std::string binary = RAILFLOW_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      if (::chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "rb", stdin) ||
          ::dup2(pipeEnds[1], STDOUT_FILENO) < 0 || !std::freopen(err.c_str(), "wb", stderr)) {
        ::_exit(127);
      }
      ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
      for (const auto& [name, value] : environment) {
        if (value)
          ::setenv(name.c_str(), value->c_str(), 1);
        else
          ::unsetenv(name.c_str());
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    ProcessResult r;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      r.out.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      r.status = WEXITSTATUS(wstatus);
    r.err = ReadFile(err);
    std::filesystem::remove(err);
    return r;
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const { return ReadFile(dir / name); }

  std::filesystem::path dir;
};

}  // namespace rf
