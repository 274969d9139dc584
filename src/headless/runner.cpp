// The headless runner.
#include "headless/runner.h"

#include "session/run_session.h"

namespace rf {

int RunHeadless(const RunOptions& options) {
  // Without --data-dir a headless run keeps its settings in memory: it neither reads nor adds to
  // the player's own saves, and the same run gives the same state every time.
  RunSession run(options, {});
  if (std::optional<int> refused = run.Prepare())
    return *refused;
  run.Start({options.screen.pixelWidth(), options.screen.pixelHeight()});
  // No clock: every frame steps the fixed step, whatever time passed.
  while (!run.FramesDone()) {
    run.BeginFrame();
    run.Step(0.0);
  }
  return run.Finish();
}

}  // namespace rf
