// Servers a test starts for itself (a virtual display, a session bus): a
// child process that ends when the test does, however the test ends, and
// tells where it listens by writing one line to a descriptor it is given.

#ifndef TESTS_SUPPORT_SERVER_PROCESS_H_
#define TESTS_SUPPORT_SERVER_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace test_support {

// Whether |program| is an executable file in a folder of PATH.
bool OnPath(const std::string& program);

// Starts |argv| (a program looked up on PATH, then its arguments; each
// "{fd}" in an argument becomes the number of the descriptor the server
// writes its line to) with its standard streams on /dev/null and |env| added
// to its environment. Returns its pid with the first line it wrote (without
// the newline) in |line|, or -1 with the reason in |why| when it does not
// start or writes no line within a minute (it is then ended).
pid_t StartReportingServer(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::string* line,
                           std::string* why);

// Sends SIGTERM to |pid| and waits for it.
void StopServer(pid_t pid);

}  // namespace test_support

#endif  // TESTS_SUPPORT_SERVER_PROCESS_H_
