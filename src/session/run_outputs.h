// The files a run writes (--log, --state, --screenshot): checked against each other and against
// the settings store before anything runs, and put in place only when the whole run went well.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/options.h"
#include "session/output_file.h"

namespace rf {

struct RunOutputs {
  OutputFile log, state, screenshot;  // each open only when named
};

struct NamedOutput {
  std::string option;  // "--log", ...
  std::string path;
};

// The outputs the run writes, in the order of their options; the screenshot only for the window.
std::vector<NamedOutput> NamedOutputs(const RunOptions& options, bool window);

// Why these outputs cannot be written, as one line for standard error, or nothing. Two outputs
// may not be the same file (by device and inode where it exists, else by resolved path), and no
// output may be a file the settings store keeps in `dataFolder`. Standard output, devices, pipes
// and terminals may be shared.
std::optional<std::string> OutputConflict(const std::vector<NamedOutput>& outputs,
                                          const std::filesystem::path& dataFolder);

// The data folder the run's settings store uses.
std::filesystem::path RunDataFolder(const RunOptions& options);

// Checks and opens the run's outputs. A refusal is one line on standard error; nothing is
// created or changed then.
bool OpenOutputs(const RunOptions& options, RunOutputs& outputs, bool window);

// Finishes every open output and, only when all of them were written in full, puts them in
// place; otherwise each is abandoned and the old files stay. A failure is one line on standard
// error.
bool FinishOutputs(RunOutputs& outputs);

}  // namespace rf
