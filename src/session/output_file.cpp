// Outputs that leave the old file in place until the run has written the new one.
#include "session/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace rf {
namespace {

namespace fs = std::filesystem;

// Writes an output either straight to a stream or device, or to a temporary file in the target's
// folder that is later renamed over the target. Open picks the way, then Write, Finish and Commit
// follow in that order. An empty temp_ marks the direct ways, for which Commit has nothing to
// rename. A temporary file not committed is removed by Abandon, which the destructor runs too, or
// by an exit handler when exit() skips the destructors of local objects.
constexpr int kMaxLinkHops = 40;
constexpr size_t kMaxTempBaseLength = 200;  // keeps the temporary name within a file name's limit

// Temporary files not yet committed. They are removed when the process ends through exit() with
// the outputs still open, as Xlib ends it when the display goes away.
std::set<std::string>& PendingTemps() {
  // Allocated once and never deleted, so the set still exists when the exit handler or a late
  // destructor uses it. The handler is registered along with it, on first use.
  static std::set<std::string>* const temps = [] {
    auto* pending = new std::set<std::string>;
    std::atexit([] {
      for (const std::string& temp : PendingTemps())
        ::unlink(temp.c_str());
    });
    return pending;
  }();
  return *temps;
}

}  // namespace

bool IsOpenAs(const struct stat& info, int fd) {
  struct stat open {};
  return ::fstat(fd, &open) == 0 && open.st_dev == info.st_dev && open.st_ino == info.st_ino;
}

std::string FollowLinks(std::string path) {
  // The limit ends a cycle of links; the path returned then is still a link.
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    // A name that does not exist ends the chain too, so a dangling link yields the file it would
    // create.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return path;
    std::error_code error;
    fs::path next = fs::read_symlink(path, error);
    if (error)
      return path;
    // A relative link counts from the link's own folder: "/a/log" pointing to "b/x" gives
    // "/a/b/x".
    if (next.is_relative())
      next = fs::path(path).parent_path() / next;
    path = next.string();
  }
  return path;
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Open(const std::string& path) {
  Abandon();
  if (path == "-")
    return OpenStream(stdout);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    // Must come before the regular-file test: with standard output redirected to a file,
    // "/dev/stdout" is a regular file, and replacing it would leave the stream writing to the old
    // one.
    if (IsOpenAs(info, STDOUT_FILENO))
      return OpenStream(stdout);
    if (IsOpenAs(info, STDERR_FILENO))
      return OpenStream(stderr);
    if (!S_ISREG(info.st_mode))
      return OpenDirect(path);
  } else if (errno != ENOENT) {
    return false;
  }
  return OpenReplacement(FollowLinks(path));
}

bool OutputFile::OpenStream(std::FILE* stream) {
  stream_ = stream;
  ownsStream_ = false;
  return true;
}

bool OutputFile::OpenDirect(const std::string& path) {
  // Without O_CREAT or O_TRUNC nothing is created or emptied, and O_NOCTTY keeps a terminal from
  // becoming the process's controlling one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    ::close(fd);
    return false;
  }
  ownsStream_ = true;
  return true;
}

bool OutputFile::OpenReplacement(const std::string& target) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT)
    return false;
  // A file the user may not write is not replaced behind their back.
  if (exists && ::access(target.c_str(), W_OK) != 0)
    return false;
  const fs::path file(target);
  const std::string base = file.filename().string().substr(0, kMaxTempBaseLength);
  if (base.empty())
    return false;
  const std::string stem = "." + base + "." + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = (file.parent_path() / (stem + std::to_string(attempt))).string();
    // O_EXCL never opens a file that is already there, such as a leftover from an earlier process
    // with the same id; the next number is tried instead.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return false;
    if (exists) {
      ::fchmod(fd, old.st_mode & 07777);
      // Another user's file becomes ours when we cannot give it back; the run goes on.
      [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    ownsStream_ = true;
    temp_ = temp;
    target_ = target;
    PendingTemps().insert(temp_);
    return true;
  }
  return false;
}

void OutputFile::Write(std::string_view text) {
  if (stream_ != nullptr)
    std::fwrite(text.data(), 1, text.size(), stream_);
}

bool OutputFile::Finish() {
  // A repeated call returns the first result, which lets Commit call Finish again after the caller
  // did.
  if (stream_ == nullptr)
    return !failed_;
  // Write ignores its result; ferror reports here what failed there.
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (!temp_.empty())
    ok = ::fsync(::fileno(stream_)) == 0 && ok;
  if (ownsStream_)
    ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  failed_ = !ok;
  return ok;
}

bool OutputFile::Commit() {
  if (!Finish()) {
    Abandon();
    return false;
  }
  if (temp_.empty())
    return true;
  const bool ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok)
    ::unlink(temp_.c_str());
  // Forgotten whether or not the rename worked, since the temporary name is gone or given up in
  // both cases.
  PendingTemps().erase(temp_);
  temp_.clear();
  return ok;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr && ownsStream_)
    std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    PendingTemps().erase(temp_);
    temp_.clear();
  }
  failed_ = false;
}

}  // namespace rf
