// The command line of railflow.
#include "headless/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "headless/runner.h"
#include "platform/services.h"
#include "session/run_outputs.h"
#include "session/stats.h"

namespace rf {
namespace {

// --stats: the statistics of the data folder's level record on standard output.
int PrintStats(const RunOptions& options) {
  auto read = ReadStoredRecord(RunDataFolder(options));
  // The read yields either a problem text or the record, so the std::get below is reached only
  // with a record.
  if (const auto* problem = std::get_if<std::string>(&read)) {
    std::fprintf(stderr, "railflow: --stats: %s\n", problem->c_str());
    return 1;
  }
  const StoredRecord& record = std::get<StoredRecord>(read);
  PlayerStats stats = ComputeStats(record.events);
  // The coin count comes from the record's own field, not from the events that ComputeStats goes
  // through.
  stats.coins = record.coins;
  std::puts(StatsJson(stats).c_str());
  return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv, const std::function<int(const RunOptions&)>& window) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ParseOptions(args);
  if (auto* error = std::get_if<OptionError>(&parsed)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 2;
  }
  const RunOptions& options = std::get<RunOptions>(parsed);
  // The order decides when several are given: help wins over version, and version over stats. Each
  // returns before any game starts.
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(VersionText().c_str());
    return 0;
  }
  if (options.stats)
    return PrintStats(options);
  // An empty std::function tests false, so a build that passes no window falls through to the
  // headless run.
  if (!options.headless && window)
    return window(options);
  // Both notices go to standard error and do not stop the run, whose exit status is still
  // RunHeadless's.
  if (!options.headless) {
    std::fputs("railflow: this build has no window; running the headless game.\n", stderr);
  } else if (options.screenshotPath) {
    std::fputs("railflow: --screenshot needs the window; it is ignored with --headless\n", stderr);
  }
  return RunHeadless(options);
}

}  // namespace rf
