/*
 * Prepares a locale and a module list in the test's temporary folder, points this process at them
 * and runs uim-xim until it owns its X selection. Start checks what is installed before it changes
 * anything; from then on the half-built object owns each change, so an early return undoes them
 * through the destructor.
 */
#include "support/input_method_server.h"

#include <X11/Xlib.h>
#include <locale.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <vector>

#include "support/no_hang.h"
#include "support/server_process.h"

namespace test_support {

namespace {

const char kLocale[] = "zh_CN.UTF-8";
// The selection an XIM server named "uim" owns; the name must match the one Start puts into
// XMODIFIERS.
const char kSelection[] = "@server=uim";

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Waits for the server to own its selection: it then names itself in the
// root window's XIM_SERVERS, whose change is an event.
bool AwaitServer(std::string* why) {
  Display* display = XOpenDisplay(getenv("DISPLAY"));
  if (!display) {
    *why = "the display cannot be reached";
    return false;
  }
  ::Window root = DefaultRootWindow(display);
  // Selected before the first ownership check, so a change that falls between the check and the
  // wait still leaves an event to wake on.
  XSelectInput(display, root, PropertyChangeMask);
  const Atom selection = XInternAtom(display, kSelection, False);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kNoHangMs);
  bool owned = false;
  while (!(owned = XGetSelectionOwner(display, selection) != 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      break;
    // Events Xlib has already read no longer show on the socket, so the poll is entered only with
    // an empty queue.
    if (!XPending(display)) {
      pollfd fd = {ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
    // The events serve only as wake-ups; the loop's condition asks for the owner again.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  XCloseDisplay(display);
  if (!owned)
    *why = "uim-xim did not take its selection";
  return owned;
}

// Whether the display has the bitmap fonts the server's composition window
// needs (without them it ends at the first composed letter).
bool HasCompositionFonts() {
  Display* display = XOpenDisplay(getenv("DISPLAY"));
  if (!display)
    return false;
  int count = 0;
  char** names = XListFonts(
      display, "-sony-fixed-medium-r-normal--16-*-*-*-c-80-iso8859-1", 1,
      &count);
  if (names)
    XFreeFontNames(names);
  XCloseDisplay(display);
  return count > 0;
}

}  // namespace

InputMethodServer::InputMethodServer() = default;

std::unique_ptr<InputMethodServer> InputMethodServer::Start(std::string* why) {
  if (!OnPath("uim-xim") || !OnPath("uim-module-manager")) {
    *why = "uim-xim is not installed (Debian package uim-xim)";
    return nullptr;
  }
  if (!OnPath("localedef") || !Exists("/usr/share/i18n/locales/zh_CN")) {
    *why = "the locale sources are not installed (Debian package locales)";
    return nullptr;
  }
  if (!HasCompositionFonts()) {
    *why = "the X bitmap fonts are missing (Debian package xfonts-base)";
    return nullptr;
  }
  // TMPDIR must be set: the result of getenv goes straight into a string.
  const std::string folder = std::string(getenv("TMPDIR")) + "/input_method";
  const std::string locales = folder + "/locales";
  const std::string modules = folder + "/uim";
  // The ";" after localedef drops its exit status, so the status of the whole is the module
  // manager's. Whether the locale was compiled is judged by its LC_CTYPE file below.
  const std::string make = "mkdir -p '" + locales + "' '" + modules +
                           "' && localedef -i zh_CN" + " -f UTF-8 '" + locales +
                           "/" + kLocale + "' >/dev/null 2>&1; " +
                           "uim-module-manager --register pyload --path '" +
                           modules + "' >/dev/null 2>&1";
  if (system(make.c_str()) != 0 ||
      !Exists(locales + "/" + kLocale + "/LC_CTYPE") ||
      !Exists(modules + "/installed-modules.scm")) {
    *why = "the locale or the method's module list could not be made";
    return nullptr;
  }
  std::unique_ptr<InputMethodServer> server(new InputMethodServer());
  server->locale_path_ =
      std::make_unique<ScopedEnvironment>("LOCPATH", locales);
  server->modifiers_ =
      std::make_unique<ScopedEnvironment>("XMODIFIERS", "@im=uim");
  // Copied into a string at once, since the next setlocale may overwrite the returned text.
  server->old_locale_ = setlocale(LC_CTYPE, nullptr);
  if (!setlocale(LC_CTYPE, kLocale)) {
    *why = "the compiled locale does not load";
    return nullptr;
  }
  // The server reads its module list from the test's folder before the
  // system's; its user settings stay in the test's home.
  const std::map<std::string, std::string> env = {
      {"LOCPATH", locales},
      {"LC_ALL", kLocale},
      {"LIBUIM_SCM_FILES", modules + ":/usr/share/uim"}};
  std::string line;
  // The line is written before the exec, so it proves only that the shell ran; AwaitServer waits
  // for the server itself. Through exec the shell's process becomes uim-xim, and pid_ is the
  // server's own.
  server->pid_ = StartReportingServer(
      {"sh", "-c", "echo started >&{fd}; exec uim-xim --engine=py"}, env, &line,
      why);
  if (server->pid_ < 0 || !AwaitServer(why))
    return nullptr;
  return server;
}

InputMethodServer::~InputMethodServer() {
  if (pid_ > 0)
    StopServer(pid_);
  if (!old_locale_.empty())
    setlocale(LC_CTYPE, old_locale_.c_str());
}

}  // namespace test_support
