// A private world for one test process: a fresh folder holding its own
// HOME, XDG folders, runtime folder and TMPDIR, and a prefix of its own for
// named kernel objects, so that no test sees another test process, another
// run of the suite on the same machine or a real Qirvo of the same user.
// Child processes a test starts inherit it through the environment.

#ifndef TESTS_SUPPORT_PRIVATE_WORLD_H_
#define TESTS_SUPPORT_PRIVATE_WORLD_H_

#include <string>

namespace test_support {

// Set in the environment of every process living in a private world; holds
// the world's folder.
extern const char kPrivateWorldVariable[];

// The folder of the world this process lives in; empty outside one.
std::string PrivateWorldFolder();

// Makes a private world, runs |argv| (a program path and its arguments,
// null-terminated) in it, and removes the world once the program has ended.
// Signals that end the run (SIGINT, SIGTERM, SIGHUP) are passed on to the
// program. Returns the program's exit code; a program ended by a signal ends
// this process by the same signal after the clean-up.
int RunInPrivateWorld(const char* program, char* const argv[]);

}  // namespace test_support

#endif  // TESTS_SUPPORT_PRIVATE_WORLD_H_
