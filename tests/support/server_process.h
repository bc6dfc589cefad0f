// Servers a test starts for itself (a virtual display, a session bus, a
// web server): a child process that ends when the test does, however the
// test ends. It tells where it listens by writing one line to a descriptor
// it is given, or, where it cannot, is given a loopback port and is seen
// listening on it.

#ifndef TESTS_SUPPORT_SERVER_PROCESS_H_
#define TESTS_SUPPORT_SERVER_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// Whether |program| is an executable file in a folder of PATH, or at the
// path it names when it holds a '/'.
bool OnPath(const std::string& program);

// Starts |argv| (a program looked up on PATH, then its arguments; each
// "{fd}" in an argument becomes the number of the descriptor the server
// writes its line to) with its standard streams on /dev/null, no other
// descriptor of the test's, and |env| added to its environment. Returns its pid
// with the first line it wrote (without the newline) in |line|, or -1 with the
// reason in |why| when it does not start or writes no line within
// kProgramNoHangMs (it is then ended).
pid_t StartReportingServer(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::string* line,
                           std::string* why);

// Starts the server |argv_for_port| makes for a loopback TCP port (found as
// OnPath finds it; the function may also write the server's
// configuration), on a port nobody held a moment before. Returns its pid
// once that process itself listens there, with the port in |port|. Another
// process may take a free port before the server binds it, and a connection
// would then reach that process: a server that ends before it listens is
// started again on another port. -1 with the reason in |why| when none
// listens within kProgramNoHangMs.
pid_t StartServerOnFreePort(
    const std::function<std::vector<std::string>(int port)>& argv_for_port,
    int* port,
    std::string* why);

// Whether process |pid| holds a socket listening on TCP |port| (IPv4 or
// IPv6, any local address).
bool ListensOn(pid_t pid, int port);

// Sends SIGTERM to |pid| and waits for it.
void StopServer(pid_t pid);

}  // namespace test_support

#endif  // TESTS_SUPPORT_SERVER_PROCESS_H_
