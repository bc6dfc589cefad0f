// The program's windows and the window manager's focus: with the desktop
// lyric shown from the start (a top-most window of its own beside the main
// window), then a menu and the mini player, the active window stays put
// and the process sleeps. Two windows answering each other's focus events
// chased the focus between them dozens of times a second at most of a
// core.

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

const POINT kFocusPlayOrderButton = {705, 643};
const POINT kFocusMiniButton = {899, 28};
// The desktop lyric's size as the skin gives it.
const int kFocusLyricWidth = 720;
const int kFocusLyricHeight = 147;

// CPU time (user and system) of |pid|'s window threads, the UI thread and
// the X event thread, in clock ticks: the web engine's threads keep their
// own pace, whatever the windows do.
long FocusCpuTicks(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  DIR* folder = opendir(tasks.c_str());
  if (!folder)
    return -1;
  long ticks = 0;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream comm(tasks + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != "QirvoMainThread" && name != "x11-events")
      continue;
    std::ifstream stat(tasks + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // Past the command's parentheses, which may hold anything.
    const size_t after = line.rfind(')');
    long user = 0, system = 0;
    if (after != std::string::npos &&
        sscanf(line.c_str() + after + 2,
               "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &user,
               &system) == 2)
      ticks += user + system;
  }
  closedir(folder);
  return ticks;
}

struct FocusStretch {
  int active_changes = 0;
  double cpu_percent = 0;
};

class ProgramFocusScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!screen_.StartDisplay(&why))
      GTEST_SKIP() << why;
    display_ = screen_.display();
    root_ = DefaultRootWindow(display_);
    active_atom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  }

  static void WriteSettingsWithTheLyricShown() {
    const std::wstring wide = GetAppDataFolder();
    const std::string folder(wide.begin(), wide.end());
    for (size_t at = folder.find('/', 1); at != std::string::npos;
         at = folder.find('/', at + 1))
      mkdir(folder.substr(0, at).c_str(), 0700);
    std::ofstream(folder + "qirvo.ini")
        << "[QirvoConfig]\nDesktopLyricVisible=1\n";
  }

  XWindowId AwaitLyric() {
    XWindowId lyric = 0;
    test_support::PollUntil([&] {
      for (XWindowId window : screen_.Windows("qirvo_wnd_base")) {
        const RECT place = screen_.Place(window);
        if (place.right - place.left == kFocusLyricWidth &&
            place.bottom - place.top == kFocusLyricHeight)
          lyric = window;
      }
      return lyric != 0;
    });
    return lyric;
  }

  // Waits (bounded) until a second of the window threads costs under a
  // twentieth of a core: the start, a menu or a switch has done its work.
  void AwaitSettled() {
    const long hz = sysconf(_SC_CLK_TCK);
    test_support::PollUntil([&] {
      const long before = FocusCpuTicks(screen_.pid());
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return FocusCpuTicks(screen_.pid()) - before < hz / 20;
    });
  }

  // The window manager's active window changes and the window threads' CPU
  // over |seconds| of nobody touching anything.
  FocusStretch Measure(int seconds) {
    AwaitSettled();
    XSelectInput(display_, root_, PropertyChangeMask);
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedWindowEvent(display_, root_, PropertyNotify, &event)) {
    }
    const long before = FocusCpuTicks(screen_.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    const long after = FocusCpuTicks(screen_.pid());
    XSync(display_, False);
    FocusStretch stretch;
    while (XCheckTypedWindowEvent(display_, root_, PropertyNotify, &event)) {
      if (event.xproperty.atom == active_atom_)
        ++stretch.active_changes;
    }
    XSelectInput(display_, root_, NoEventMask);
    stretch.cpu_percent =
        100.0 * (after - before) / sysconf(_SC_CLK_TCK) / elapsed;
    return stretch;
  }

  // The window the manager names active.
  XWindowId Active() {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowId active = 0;
    if (XGetWindowProperty(display_, root_, active_atom_, 0, 1, False,
                           AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32)
      active = *reinterpret_cast<const unsigned long*>(data);
    if (data)
      XFree(data);
    return active;
  }

  ProgramOnDisplay screen_;
  Display* display_ = nullptr;
  ::Window root_ = 0;
  Atom active_atom_ = 0;
};

// Goals for a program nobody touches (sanitizers on, the web engine's pump
// served by the UI thread): the focus still, the window threads' CPU far
// below the most of a core the chase cost. The lyric's own sanitized
// painting took 26 % of a core with two suites at once, so the bound sits
// between that and the chase's 72 to 94 %.
const int kFocusSeconds = 5;
const int kMostActiveChanges = 1;
const double kMostCpuPercent = 50;

TEST_F(ProgramFocusScreenTest, TheDesktopLyricLeavesTheFocusAndTheCpuAlone) {
  WriteSettingsWithTheLyricShown();
  screen_.Start({});
  const XWindowId main = screen_.AwaitMainWindow();
  ASSERT_NE(0u, main);
  ASSERT_NE(0u, AwaitLyric()) << "the desktop lyric did not show";

  FocusStretch shown = Measure(kFocusSeconds);
  EXPECT_LE(shown.active_changes, kMostActiveChanges);
  EXPECT_LT(shown.cpu_percent, kMostCpuPercent);
  EXPECT_EQ(main, Active()) << "the main window lost the focus at the start";

  // A menu opened and closed.
  const RECT place = screen_.Place(main);
  screen_.Click(place.left + kFocusPlayOrderButton.x,
                place.top + kFocusPlayOrderButton.y);
  screen_.Chord({XK_Escape});
  FocusStretch after_menu = Measure(kFocusSeconds);
  EXPECT_LE(after_menu.active_changes, kMostActiveChanges);
  EXPECT_LT(after_menu.cpu_percent, kMostCpuPercent);

  // The mini player in place of the main window, the lyric still shown.
  screen_.Click(place.left + kFocusMiniButton.x,
                place.top + kFocusMiniButton.y);
  ASSERT_TRUE(test_support::PollUntil([&] { return !screen_.Viewable(main); }))
      << "the mini-mode button did not switch";
  FocusStretch mini = Measure(kFocusSeconds);
  EXPECT_LE(mini.active_changes, kMostActiveChanges);
  EXPECT_LT(mini.cpu_percent, kMostCpuPercent);
}

}  // namespace
