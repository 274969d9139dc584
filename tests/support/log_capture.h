// Every debug-log line written while a capture is attached, for tests that count or order them.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace rf::testing {

class LogCapture {
 public:
  LogCapture() = default;
  // Becomes the sink of `log` until the capture goes.
  explicit LogCapture(Log& log) : attached_(&log) { log.SetSink(Sink()); }
  ~LogCapture() {
    if (attached_ != nullptr)
      attached_->SetSink({});
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // A sink that appends to this capture; it must not outlive it.
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) { lines_.push_back(line); };
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // How many lines equal `line`.
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
  }

 private:
  Log* attached_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace rf::testing
