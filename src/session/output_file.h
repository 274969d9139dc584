// An output named on the command line (--log, --state, --screenshot).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct stat;

namespace rf {

// Whether `info` describes the file open as descriptor `fd`.
bool IsOpenAs(const struct stat& info, int fd);

// The file a chain of symbolic links ends at: `path` itself when it is no link.
std::string FollowLinks(std::string path);

// Where an output goes:
// - "-", or a name for this process's standard output or error: that stream.
// - A device, pipe or terminal (/dev/null, a fifo, /dev/tty): written directly; it is never
//   emptied or replaced.
// - A regular file, or a name that does not exist yet: written to a temporary file beside it
//   (beside the file a symbolic link points to) that Commit renames over it. Until then the old
//   file is untouched, so a run that fails, even one that ends through exit(), leaves it as it was.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output not committed is abandoned
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False if the output cannot be written; nothing is created then.
  bool Open(const std::string& path);
  bool IsOpen() const { return stream_ != nullptr; }
  void Write(std::string_view text);
  // Flushes what was written; for a file, also to the disk. False if anything was lost.
  bool Finish();
  // Puts a finished file in place. False if it could not be.
  bool Commit();
  // Gives the output up: the temporary file is removed and the old file stays.
  void Abandon();

 private:
  bool OpenStream(std::FILE* stream);
  bool OpenDirect(const std::string& path);
  bool OpenReplacement(const std::string& target);

  std::FILE* stream_ = nullptr;
  bool ownsStream_ = false;  // false for standard output and error
  std::string temp_;         // the file being written; empty for direct outputs
  std::string target_;       // the file the temporary one replaces
  bool failed_ = false;      // Finish lost some of the output
};

}  // namespace rf
