// The main window as the desktop and a person see it: the program's icon
// on the window, a second start's installer switches run by the first, and
// the online library's page inside it: with the
// services' stand-in up the page shows in the content area (kept as a
// picture); with the services down or not answering (a listener with no
// network) the program still ends soon after its window is closed while the
// page loads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "service_standin/service_standin.h"
#include "service_standin/web_pages.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/refusing_port.h"
#include "support/screenshot.h"
#include "support/thread_wakeups.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The library page's place in the main window (under the library's bar,
// right of the navigation).
const RECT kLibraryPageRect = {220, 104, 999, 608};
// The page's place before the browser shows in it.
const uint32_t kEmptyPageColor = 0x1C1F26;

// A loopback port that takes connections into its backlog and never
// answers: a host the network cannot reach, as the program sees it.
class SilentListener {
 public:
  SilentListener() {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (socket_ < 0 ||
        bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(socket_, 64) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) !=
            0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (socket_ >= 0)
      close(socket_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// How many colours the page's place shows: one for an empty or blank
// page.
size_t ColoursOfPage(ProgramOnDisplay* screen, XWindowId window) {
  const RECT place = screen->Place(window);
  const RECT page = {
      place.left + kLibraryPageRect.left, place.top + kLibraryPageRect.top,
      place.left + kLibraryPageRect.right, place.top + kLibraryPageRect.bottom};
  const std::vector<uint32_t> pixels = screen->Pixels(page);
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// The icon the window manager shows for |window| or the first of its
// ancestors that has one: width, height, then ARGB pixels; empty for none.
std::vector<unsigned long> NetWmIconOf(Display* display, Window window) {
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  std::vector<unsigned long> values;
  while (window && values.empty()) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, icon, 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const unsigned long* longs = reinterpret_cast<unsigned long*>(data);
      values.assign(longs, longs + count);
    }
    if (data)
      XFree(data);
    Window root, parent;
    Window* children = nullptr;
    unsigned int child_count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &child_count))
      break;
    if (children)
      XFree(children);
    window = parent == root ? 0 : parent;
  }
  return values;
}

TEST(MainWindowScreenTest, TheWindowCarriesTheProgramsIcon) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  std::vector<unsigned long> icon;
  EXPECT_TRUE(test_support::PollUntil([&] {
    icon = NetWmIconOf(screen.display(), window);
    return !icon.empty();
  })) << "no _NET_WM_ICON on the main window";
  ASSERT_GE(icon.size(), 2u);
  const unsigned long width = icon[0], height = icon[1];
  EXPECT_GE(width, 32u);
  ASSERT_GE(icon.size(), 2 + width * height);
  // A drawn picture: opaque pixels of more than one colour.
  std::set<unsigned long> opaque;
  for (size_t i = 2; i < 2 + width * height; ++i) {
    if ((icon[i] & 0xFF000000) == 0xFF000000)
      opaque.insert(icon[i] & 0xFFFFFFFF);
  }
  EXPECT_GT(opaque.size(), 1u);
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

// The desktop's default applications (mimeapps.list) as the program's
// settings leave them: the text of its "[Default Applications]" group.
std::string DefaultApplications() {
  const char* config = getenv("XDG_CONFIG_HOME");
  std::ifstream file(std::string(config ? config : "") + "/mimeapps.list");
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  const size_t group = all.find("[Default Applications]");
  if (group == std::string::npos)
    return std::string();
  const size_t next = all.find("\n[", group);
  return all.substr(group, next == std::string::npos ? next : next - group);
}

// The installer's switches given to a second start reach the running
// program, which runs them as its own; the second start ends at once.
TEST(MainWindowScreenTest, ASecondStartHandsItsInstallerSwitchesToTheFirst) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);

  EXPECT_EQ(0, screen.RunAnother({"--defaultplayer"}));
  EXPECT_TRUE(test_support::PollUntil([] {
    return DefaultApplications().find("qirvo") != std::string::npos;
  })) << "the first instance did not become the default player";
  // Forwarded without its value: removes the default player there.
  EXPECT_EQ(0, screen.RunAnother({"--removedefaultplayer"}));
  EXPECT_TRUE(test_support::PollUntil([] {
    return DefaultApplications().find("qirvo") == std::string::npos;
  })) << "the first instance is still the default player";
  // Pinning has no task bar here: handed over, it changes nothing.
  EXPECT_EQ(0, screen.RunAnother({"--pintotaskbar"}));
  EXPECT_EQ(0, screen.RunAnother({"--unpintotaskbar"}));
  EXPECT_TRUE(screen.running());

  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

TEST(LibraryPageScreenTest, TheStandInsPageShowsInTheContentArea) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  service_standin::ServiceStandin standin;
  ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
  service_standin::WebPages pages(&standin);
  service_standin::Song song;
  song.music_id = 4711;
  song.name = "示例";
  song.singer = "Example Singer";
  standin.AddSong(song);
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());

  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  // The page's rows, buttons and text: many colours, not one blank area.
  // The first page loads the web engine and starts its processes: a
  // program's start, not a wait, on a loaded machine.
  EXPECT_TRUE(test_support::PollUntil(
      [&] { return ColoursOfPage(&screen, window) > 8; },
      test_support::kProgramNoHangMs))
      << "the library page never showed (served "
      << standin.RequestCount("/recommend.html") << " times)";
  EXPECT_GT(standin.RequestCount("/recommend.html"), 0u);
  const RECT place = screen.Place(window);
  test_support::KeepScreenshot(place, screen.Pixels(place),
                               "program_library_page.png");

  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

// True when process |pid| has |library| mapped.
bool Maps(pid_t pid, const std::string& library) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(library) != std::string::npos)
      return true;
  }
  return false;
}

// The window closed while the page's engine loads (its module and toolkit
// start on a thread of their own) or once the page loads from services that
// refuse or never answer: the window goes at once and the program ends.
TEST(LibraryPageScreenTest, ClosedWhileThePageLoadsFromNowhereItEnds) {
  service_standin::ServiceStandin standin;
  ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
  const std::string hosts = standin.ConnectTo();
  standin.Stop();
  // Down: refused at a port held for the test, not the stand-in's own
  // ports, which another test's server may take once they are free.
  const test_support::RefusingPort down;
  ASSERT_NE(0, down.port());
  SilentListener silent;
  ASSERT_NE(0, silent.port());
  struct Case {
    const char* name;
    std::string connect_to;
    // Closed while the engine loads, else once the browser shows.
    bool while_engine_loads;
  };
  const Case cases[] = {
      {"services down, closed as the page loads",
       service_standin::RouteEveryHostTo(hosts, down.port()), false},
      {"services never answer, closed as the engine loads",
       service_standin::RouteEveryHostTo(hosts, silent.port()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramOnDisplay screen;
    std::string why;
    if (!screen.StartDisplay(&why))
      GTEST_SKIP() << why;
    screen.SetEnvironment("QIRVO_CONNECT_TO", c.connect_to);
    // The time measured is the program's own: the leak check at exit takes
    // tens of seconds of its own on a loaded machine (the other program
    // tests check for leaks).
    screen.SetEnvironment("ASAN_OPTIONS", "detect_leaks=0:halt_on_error=1");
    screen.Start({});
    const XWindowId window = screen.AwaitMainWindow();
    ASSERT_NE(0u, window);
    if (c.while_engine_loads) {
      // The engine's thread, or the engine mapped once it is gone.
      ASSERT_TRUE(test_support::PollUntil([&] {
        return test_support::HasThreadNamed(screen.pid(), "ModulePrepare") ||
               Maps(screen.pid(), "libwebkit2gtk");
      }));
      if (!test_support::HasThreadNamed(screen.pid(), "ModulePrepare"))
        GTEST_SKIP() << "the engine was ready before the close";
    }
    if (!c.while_engine_loads) {
      // Once the browser shows in the page's place (its own background
      // instead of the empty place's colour), the page is loading.
      const RECT place = screen.Place(window);
      const int page_x =
          place.left + (kLibraryPageRect.left + kLibraryPageRect.right) / 2;
      const int page_y =
          place.top + (kLibraryPageRect.top + kLibraryPageRect.bottom) / 2;
      // The engine's load comes first: as long as a program's start.
      ASSERT_TRUE(test_support::PollUntil(
          [&] {
            const uint32_t pixel = screen.PixelAt(page_x, page_y);
            return pixel != kEmptyPageColor && pixel != 0;
          },
          test_support::kProgramNoHangMs))
          << "the browser never showed";
    }
    screen.Close(window);
    const auto closed = std::chrono::steady_clock::now();
    const auto since_close = [&closed] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                           closed)
          .count();
    };
    // The close hides the window first; what the program still waits for
    // (the engine's load, the last report's time with a silent service)
    // comes after it, so the window is gone while the program runs. How
    // long the report may hold the end is the statistics manager's own
    // test; here a load of any size must not fail what only a hang breaks.
    ASSERT_TRUE(test_support::PollUntil(
        [&] { return !screen.Viewable(window) || !screen.running(); }));
    EXPECT_TRUE(screen.running())
        << "the window stayed until the program ended";
    fprintf(stderr, "window gone %.1f s after the close\n", since_close());
    EXPECT_EQ(0, screen.AwaitExit());
    fprintf(stderr, "program ended %.1f s after the close\n", since_close());
  }
}

}  // namespace
