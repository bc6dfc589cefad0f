// Starting a desktop program for a benchmark as a person's first start
// would: a fresh home and XDG folders, the benchmark's display, no desktop
// bus (nothing of the machine's session is touched), named kernel objects
// of its own (another Qirvo on the machine, a test's, is not taken for a
// first instance), output to a log in the home. It ends with the benchmark.
// Shared by the program benchmarks.

#ifndef BENCH_SUPPORT_PLAYER_LAUNCH_H_
#define BENCH_SUPPORT_PLAYER_LAUNCH_H_

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// Xlib's, without its macros.
struct _XDisplay;

namespace bench {

struct Launch {
  std::vector<std::string> argv;  // argv[0] a path or a name on PATH.
  std::string home;               // Made with its XDG folders.
  std::string display;            // ":N"
  std::vector<std::pair<std::string, std::string>> environment;
};

// Makes the home's folders (XDG config, data, cache, runtime, temporary).
bool MakeHome(const std::string& home);
pid_t SpawnProgram(const Launch& launch);
// Removes the named kernel objects a program started by SpawnProgram left
// (after it ended).
void RemoveNamedObjects(pid_t program);

// Whether a window whose class hint names |name| (instance or class, in any
// case) is viewable below |parent| (a root window for the whole display).
bool HasViewableWindow(_XDisplay* display,
                       unsigned long parent,
                       const std::string& name);
// That window; 0 when there is none.
unsigned long FindViewableWindow(_XDisplay* display,
                                 unsigned long parent,
                                 const std::string& name);

// The folder of the running program, ending in "/".
std::string OwnFolder();

// Copies into the folder |to| what a program in the folder |from| runs
// with: the files named in |files| and every shared library ("*.so") but
// |left_out|, each a hard link where the file systems allow. A program
// started from there finds its modules beside itself as before, less that
// one. False when a file could not be copied.
bool CopyProgramFolder(const std::string& from,
                       const std::string& to,
                       const std::vector<std::string>& files,
                       const std::string& left_out);

}  // namespace bench

#endif  // BENCH_SUPPORT_PLAYER_LAUNCH_H_
