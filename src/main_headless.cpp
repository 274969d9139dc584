// railflow built without a window: only the headless game.
#include "headless/command_line.h"

int main(int argc, char** argv) {
  return rf::RunCommandLine(argc, argv, {});
}
