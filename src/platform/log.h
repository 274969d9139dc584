// The debug log: each line goes to the sink as it is written, and the developer console keeps
// the newest few, so a run of any length holds the same small amount of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

class Log {
 public:
  // The console holds at most this many lines of at most kConsoleLineBytes bytes each; the sink
  // sees every line whole.
  static constexpr size_t kConsoleCapacity = 64;
  static constexpr size_t kConsoleLineBytes = 256;

  void Write(std::string line);
  // Clears what the on-screen console shows; lines already given to the sink stay written.
  void ClearConsole() {
    consoleStart_ = lineCount_;
    ++consoleClears_;
  }

  // The newest lines since the console was last cleared, oldest first, at most `most` of them.
  std::vector<std::string_view> ConsoleLines(size_t most) const;
  size_t consoleClears() const { return consoleClears_; }
  // Called with every line as it is written (a --log file, a test's capture).
  void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  size_t lineCount() const { return lineCount_; }
  // Bytes of text the console holds now.
  size_t keptBytes() const;

 private:
  std::vector<std::string> recent_;  // ring: line n sits at n % kConsoleCapacity
  size_t consoleStart_ = 0;          // number of the first line the console shows
  size_t consoleClears_ = 0;
  size_t lineCount_ = 0;
  std::function<void(const std::string&)> sink_;
};

}  // namespace rf
