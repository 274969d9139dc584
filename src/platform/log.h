// The debug log: every line the game writes, kept in order, and the developer console over it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

class Log {
 public:
  void Write(std::string line);
  // Clears what the on-screen console shows; the kept log is untouched.
  void ClearConsole() {
    consoleStart_ = lines_.size();
    ++consoleClears_;
  }

  const std::vector<std::string>& lines() const { return lines_; }
  // The lines the developer console shows now.
  std::vector<std::string_view> ConsoleLines(size_t most) const;
  size_t consoleClears() const { return consoleClears_; }
  // Called with every line as it is written (for example to stream it to a file).
  void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  // Keeps no lines in memory from now on; the sink still sees each one.
  void SetKeepLines(bool keep) { keepLines_ = keep; }
  size_t lineCount() const { return lineCount_; }

 private:
  std::vector<std::string> lines_;
  size_t consoleStart_ = 0;
  size_t consoleClears_ = 0;
  size_t lineCount_ = 0;
  bool keepLines_ = true;
  std::function<void(const std::string&)> sink_;
};

}  // namespace rf
