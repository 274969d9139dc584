// The run's outputs.
#include "session/run_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "platform/quoted_text.h"
#include "platform/settings_store.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// Checks the run's outputs for clashes, opens them, and finally finishes and commits them.
// OpenOutputs lists the named outputs and has OutputConflict compare them before opening the
// first, because opening one can already create a temporary file. Each path is reduced to a kind,
// a device and inode if it exists, and a resolved path, and the clash tests work on those alone.
// FinishOutputs goes over the outputs twice, so a failed write in one is known before another
// replaces its old file.
enum class OutputKind {
  Shared,  // a device, a pipe, a terminal: written in turn, never replaced
  Stream,  // standard output or error when it is a regular file: written in turn as well
  File,    // a regular file, or one the run will create: replaced at the end
};

// `device` and `inode` mean something only when `exists` is true, and `resolved` stays empty for
// "-".
struct OutputIdentity {
  OutputKind kind = OutputKind::File;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path resolved;  // absolute, every link followed
};

// Links are followed first so that a dangling link and the missing file it points to resolve to
// the same path. weakly_canonical accepts a path whose last parts do not exist; if it fails, the
// path is only tidied as text.
fs::path Resolved(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(FollowLinks(path), error);
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

// As OutputFile::Open writes it: "-" and the names of standard output or error go to the stream.
OutputIdentity IdentityOf(const std::string& path) {
  OutputIdentity id;
  struct stat info {};
  // "-" is no file name, so the descriptor itself is asked what it is open on.
  const bool found =
      path == "-" ? ::fstat(STDOUT_FILENO, &info) == 0 : ::stat(path.c_str(), &info) == 0;
  if (path == "-")
    id.kind = OutputKind::Shared;  // until standard output is known to be a regular file
  else
    id.resolved = Resolved(path);
  // A path not found keeps the kind File and is known by its resolved path alone.
  if (!found)
    return id;
  id.exists = true;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  if (!S_ISREG(info.st_mode))
    id.kind = OutputKind::Shared;
  else if (path == "-" || IsOpenAs(info, STDOUT_FILENO) || IsOpenAs(info, STDERR_FILENO))
    id.kind = OutputKind::Stream;
  return id;
}

bool SameFile(const OutputIdentity& a, const OutputIdentity& b) {
  if (a.kind == OutputKind::Shared || b.kind == OutputKind::Shared)
    return false;
  // With standard output redirected to a file, "-" and "/dev/stdout" are both Stream: they write
  // through the same stream, so neither replaces what the other wrote.
  if (a.kind == OutputKind::Stream && b.kind == OutputKind::Stream)
    return false;
  // Comparing inodes also catches two hard links to one file, whose paths differ.
  if (a.exists && b.exists)
    return a.device == b.device && a.inode == b.inode;
  // Files yet to be created have only their paths: "out.json" and "./out.json" resolve alike and
  // clash.
  return a.resolved == b.resolved;
}

// A file of the store by its name in the folder, or, for a hard link elsewhere, by its inode.
bool IsSettingsStoreFile(const OutputIdentity& id, const fs::path& dataFolder) {
  if (id.kind != OutputKind::File || dataFolder.empty())
    return false;
  // Resolved in the same way as the output's path, otherwise a link in either one would make equal
  // folders look different.
  const fs::path folder = Resolved(dataFolder.string());
  // This test needs no existing file, so it also protects a store file that has not been written
  // yet.
  if (id.resolved.parent_path() == folder &&
      IsSettingsStoreFileName(id.resolved.filename().string())) {
    return true;
  }
  if (!id.exists)
    return false;
  std::error_code error;
  // The error_code forms do not throw. A folder that is missing or cannot be read sets `error`,
  // which ends the loop with no match.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    struct stat info {};
    if (IsSettingsStoreFileName(entry->path().filename().string()) &&
        ::stat(entry->path().c_str(), &info) == 0 && info.st_dev == id.device &&
        info.st_ino == id.inode) {
      return true;
    }
  }
  return false;
}

std::string Refusal(const NamedOutput& output, const std::string& reason) {
  return "railflow: " + output.option + ": " + QuotedText(output.path) + " " + reason;
}

}  // namespace

// The order matters to OutputConflict, which blames the later of two clashing outputs and names
// the earlier one in the reason.
std::vector<NamedOutput> NamedOutputs(const RunOptions& options, bool window) {
  std::vector<NamedOutput> named;
  if (options.logPath)
    named.push_back({"--log", *options.logPath});
  if (options.statePath)
    named.push_back({"--state", *options.statePath});
  if (window && options.screenshotPath)
    named.push_back({"--screenshot", *options.screenshotPath});
  return named;
}

std::optional<std::string> OutputConflict(const std::vector<NamedOutput>& outputs,
                                          const fs::path& dataFolder) {
  std::vector<OutputIdentity> ids;
  for (const NamedOutput& output : outputs) {
    const OutputIdentity id = IdentityOf(output.path);
    if (IsSettingsStoreFile(id, dataFolder)) {
      return Refusal(output,
                     "is a file of the settings store in " + QuotedText(dataFolder.string()));
    }
    // `ids` runs parallel to `outputs`, so an index into one fits the other. Comparing with the
    // earlier entries only tests each pair once.
    for (size_t earlier = 0; earlier < ids.size(); ++earlier) {
      if (SameFile(ids[earlier], id))
        return Refusal(output, "is the same file as " + outputs[earlier].option);
    }
    ids.push_back(id);
  }
  return std::nullopt;
}

fs::path RunDataFolder(const RunOptions& options) {
  return options.dataDir ? fs::path(*options.dataDir) : DefaultDataFolder();
}

bool OpenOutputs(const RunOptions& options, RunOutputs& outputs, bool window) {
  const std::vector<NamedOutput> named = NamedOutputs(options, window);
  if (auto conflict = OutputConflict(named, RunDataFolder(options))) {
    std::fprintf(stderr, "%s\n", conflict->c_str());
    return false;
  }
  for (const NamedOutput& output : named) {
    // An option other than the first two falls through to the screenshot, so a new kind of output
    // needs its own branch here.
    OutputFile& file = output.option == "--log"     ? outputs.log
                       : output.option == "--state" ? outputs.state
                                                    : outputs.screenshot;
    if (!file.Open(output.path)) {
      std::fprintf(stderr, "railflow: %s: cannot write %s\n", output.option.c_str(),
                   QuotedText(output.path).c_str());
      // Outputs opened before this one may already have temporary files, which this removes.
      // Abandon does no harm to an output that was never opened.
      outputs.log.Abandon();
      outputs.state.Abandon();
      outputs.screenshot.Abandon();
      return false;
    }
  }
  return true;
}

bool FinishOutputs(RunOutputs& outputs) {
  struct Named {
    OutputFile& file;
    const char* what;
  };
  // Holds references, since an OutputFile cannot be copied. Outputs that were not named are in the
  // list too; their Finish and Commit succeed without doing anything.
  const Named all[] = {
      {outputs.log, "log"}, {outputs.state, "state"}, {outputs.screenshot, "screenshot"}};
  // Nothing is renamed in this pass, so at a failure all the old files are still in place and
  // abandoning every output keeps them.
  for (const Named& output : all) {
    if (!output.file.Finish()) {
      std::fprintf(stderr, "railflow: could not finish writing the %s\n", output.what);
      for (const Named& other : all)
        other.file.Abandon();
      return false;
    }
  }
  for (const Named& output : all) {
    // Commit calls Finish again, which returns at once because the stream is already closed or let
    // go.
    if (!output.file.Commit()) {
      std::fprintf(stderr, "railflow: could not put the %s in place\n", output.what);
      return false;
    }
  }
  return true;
}

}  // namespace rf
