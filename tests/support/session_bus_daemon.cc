/*
 * Runs a dbus-daemon on a configuration written to a fresh temporary folder and publishes its
 * address in the environment. Start does each step that can fail and constructs the object last,
 * so an object holds the pid of a daemon that has reported its address.
 */
#include "support/session_bus_daemon.h"

#include <utility>

#include "support/file_bytes.h"
#include "support/server_process.h"

namespace test_support {

std::unique_ptr<SessionBusDaemon> SessionBusDaemon::Start(std::string* why) {
  auto folder = std::make_unique<TempFolder>();
  if (folder->path().empty()) {
    *why = "no folder for the bus";
    return nullptr;
  }
  // No service folders: nothing installed on the machine is started by a
  // call to its name.
  const std::string config =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
      "Configuration 1.0//EN\" "
      "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:dir=" +
      folder->path() +
      "</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  if (!WriteFileBytes(folder->Path("bus.conf"), config)) {
    *why = "cannot write the bus configuration";
    return nullptr;
  }
  std::string address;
  // With --nofork the pid returned here stays the daemon's own, so StopServer reaches it. The
  // address is the line it prints to the descriptor put in place of {fd}.
  pid_t pid = StartReportingServer(
      {"dbus-daemon", "--config-file=" + folder->Path("bus.conf"), "--nofork",
       "--print-address={fd}"},
      {}, &address, why);
  if (pid < 0)
    return nullptr;
  return std::unique_ptr<SessionBusDaemon>(
      new SessionBusDaemon(std::move(folder), pid, address));
}

// variable_ reads the member address_, which is declared before it and so already filled; the
// parameter has been moved from by then.
SessionBusDaemon::SessionBusDaemon(std::unique_ptr<TempFolder> folder,
                                   pid_t pid,
                                   std::string address)
    : folder_(std::move(folder)),
      pid_(pid),
      address_(std::move(address)),
      variable_("DBUS_SESSION_BUS_ADDRESS", address_) {}

SessionBusDaemon::~SessionBusDaemon() {
  // The daemon has ended before the members go: first the variable gets its old value back, then
  // the folder is released.
  StopServer(pid_);
}

}  // namespace test_support
