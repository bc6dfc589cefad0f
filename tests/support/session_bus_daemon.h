// A session bus of the test's own, as dbus-run-session gives a program: a
// dbus-daemon listening in a folder of the test's private world, which
// starts no services by itself (a test's fakes are all the services there
// are), named by DBUS_SESSION_BUS_ADDRESS while the object lives.

#ifndef TESTS_SUPPORT_SESSION_BUS_DAEMON_H_
#define TESTS_SUPPORT_SESSION_BUS_DAEMON_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace test_support {

class SessionBusDaemon {
 public:
  // Null with the reason in |why| when dbus-daemon is missing or does not
  // start.
  static std::unique_ptr<SessionBusDaemon> Start(std::string* why);
  ~SessionBusDaemon();
  SessionBusDaemon(const SessionBusDaemon&) = delete;
  SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

  const std::string& address() const { return address_; }

 private:
  SessionBusDaemon(std::unique_ptr<TempFolder> folder,
                   pid_t pid,
                   std::string address);

  std::unique_ptr<TempFolder> folder_;
  pid_t pid_;
  std::string address_;
  ScopedEnvironment variable_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SESSION_BUS_DAEMON_H_
