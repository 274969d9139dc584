// railflow: the game in a window, or headless with --headless.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/window_app.h"
#include "headless/options.h"
#include "headless/runner.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = rf::ParseOptions(args);
  if (auto* error = std::get_if<rf::OptionError>(&parsed)) {
    std::fprintf(stderr, "%s\n", error->message.c_str());
    return 2;
  }
  const rf::RunOptions& options = std::get<rf::RunOptions>(parsed);
  if (options.help) {
    std::fputs(rf::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(rf::VersionText().c_str());
    return 0;
  }
  if (options.headless) {
    if (options.screenshotPath) {
      std::fputs("railflow: --screenshot needs the window; it is ignored with --headless\n",
                 stderr);
    }
    return rf::RunHeadless(options);
  }
  return rf::RunWindow(options);
}
