// The program's entry: the first instance runs the application; a second
// one hands its command line to the first and ends.

#include <signal.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/app_module.h"
#include "app/command_line_helper.h"
#include "base/command_line.h"
#include "base/start_trace.h"
#include "common/single_app.h"

namespace {

// "--open FILE" is taken as "--open=FILE": a desktop entry or a person
// may write either.
std::vector<std::string> JoinOpenValue(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--open") == 0 && i + 1 < argc &&
        strncmp(argv[i + 1], "--", 2) != 0) {
      args.push_back(std::string("--open=") + argv[++i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  base::MarkStartStage("main");
  // A file-size limit reached is a failed write the program reports, like a
  // full disk, not the end of the program.
  signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args = JoinOpenValue(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args)
    pointers.push_back(arg.c_str());
  CommandLine::Init(static_cast<int>(pointers.size()), pointers.data());
  int result = 0;
  {
    SingleApp guard(L"QIRVO_MainFormMutex", L"QIRVO_INSTANCE",
                    L"QIRVO_DestroyingMutex");
    if (BecomeFirstInstanceOrForward(&guard, nullptr)) {
      result = AppModule::Run();
      guard.ReleaseThirdMutex();
    }
  }
  CommandLine::Reset();
  return result;
}
