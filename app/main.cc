// The program's entry. The main window has not come yet: until it does, the
// program says so, and the run command plays through the console host.

#include <cstdio>

int main() {
  std::fputs(
      "Qirvo: the main window is not built yet; scripts/run.sh plays "
      "through tools/qirvo_console\n",
      stderr);
  return 1;
}
