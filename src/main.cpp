// railflow: the game in a window, or headless with --headless.
#include "frontend/window_app.h"
#include "headless/command_line.h"

int main(int argc, char** argv) {
  return rf::RunCommandLine(argc, argv, rf::RunWindow);
}
