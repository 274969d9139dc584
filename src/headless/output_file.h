// An output named on the command line: a file, or standard output for "-".
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace rf {

// A file is opened without emptying it, so that a run refused over another output leaves it
// exactly as it was; Begin empties it once every output is open.
class OutputFile {
 public:
  bool Open(const std::string& path) {
    if (path == "-") {
      stream_ = stdout;
      return true;
    }
    struct stat info {};
    existed_ = ::stat(path.c_str(), &info) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      return false;
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      return false;
    }
    path_ = path;
    stream_ = file_;
    return true;
  }
  // Empties the file for this run's output; call once every output is open.
  bool Begin() { return file_ == nullptr || ::ftruncate(::fileno(file_), 0) == 0; }
  // Gives up the output: closes it and removes a file that Open created.
  void Abandon() {
    if (file_ != nullptr) {
      std::fclose(file_);
      if (!existed_)
        ::unlink(path_.c_str());
    }
    file_ = stream_ = nullptr;
  }
  void Write(const std::string& text) {
    if (stream_ != nullptr)
      std::fwrite(text.data(), 1, text.size(), stream_);
  }
  bool Close() {
    bool ok = true;
    if (file_ != nullptr)
      ok = std::fclose(file_) == 0;
    if (stream_ == stdout)
      ok = std::fflush(stdout) == 0;
    file_ = stream_ = nullptr;
    return ok;
  }
  ~OutputFile() {
    if (file_ != nullptr)
      std::fclose(file_);
  }

 private:
  std::FILE* file_ = nullptr;
  std::FILE* stream_ = nullptr;
  std::string path_;
  bool existed_ = false;
};

}  // namespace rf
