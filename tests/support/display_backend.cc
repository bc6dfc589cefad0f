#include "support/display_backend.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/headless.h"
#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/pump_messages.h"
#include "support/temp_folder.h"
#include "support/thread_stacks.h"
#include "support/xvfb.h"

// X11's headers after the layer's (their macros break other headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

extern char** environ;

namespace test_support {

namespace {

// Set in the child that runs a test on the virtual display.
const char kChildVariable[] = "QIRVO_TEST_ON_X11";

// How long the child may run: every wait inside it is bounded, so only a
// hang comes near this.
constexpr int kChildBoundMs = 330000;
// gdb's time for the hung child's stacks. The test's time-out of ten
// minutes also counts this process's start and its display's, which on a
// loaded machine take up to a minute; a report still reading stacks when it
// strikes is lost with the process, and the hang shows as nothing after
// "[ RUN ]".
constexpr int kStacksBoundMs = 150000;
constexpr int kStartMarginMs = 120000;
static_assert(kChildBoundMs + kStacksBoundMs + kStartMarginMs <= 600000,
              "the stacks come before the test's time-out");

bool InX11Child() {
  const char* value = getenv(kChildVariable);
  return value && *value == '1';
}

// Two monitors side by side need a screen as large as their union.
RECT Union(const std::vector<TestMonitor>& monitors) {
  RECT all = {0, 0, 1024, 768};
  for (size_t i = 0; i < monitors.size(); ++i) {
    const RECT& m = monitors[i].monitor;
    if (i == 0) {
      all = m;
      continue;
    }
    all.left = std::min(all.left, m.left);
    all.top = std::min(all.top, m.top);
    all.right = std::max(all.right, m.right);
    all.bottom = std::max(all.bottom, m.bottom);
  }
  return all;
}

// The monitors as RandR monitors of the display, the work area as the
// desktop's work area (one rectangle, as a desktop publishes it).
bool DescribeMonitors(const std::string& name,
                      const std::vector<TestMonitor>& monitors) {
  Display* display = XOpenDisplay(name.c_str());
  if (!display)
    return false;
  ::Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  for (size_t i = 0; i < monitors.size(); ++i) {
    const RECT& m = monitors[i].monitor;
    // The first monitor takes the screen's output, so that the display's
    // automatic monitor gives way to it.
    const int outputs = i == 0 && resources ? resources->noutput : 0;
    XRRMonitorInfo* info = XRRAllocateMonitor(display, outputs);
    const std::string monitor_name = "test-" + std::to_string(i);
    info->name = XInternAtom(display, monitor_name.c_str(), False);
    info->primary = i == 0;
    info->automatic = False;
    info->x = m.left;
    info->y = m.top;
    info->width = m.right - m.left;
    info->height = m.bottom - m.top;
    info->mwidth = info->width / 4;
    info->mheight = info->height / 4;
    for (int o = 0; o < outputs; ++o)
      info->outputs[o] = resources->outputs[o];
    XRRSetMonitor(display, root, info);
    XRRFreeMonitors(info);
  }
  if (resources)
    XRRFreeScreenResources(resources);
  // A desktop publishes one work area; each monitor's is its part of it.
  std::vector<TestMonitor> works;
  for (const TestMonitor& m : monitors)
    works.push_back({m.work, m.work});
  RECT work = Union(works);
  long area[4] = {work.left, work.top, work.right - work.left,
                  work.bottom - work.top};
  XChangeProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(area), 4);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

// Runs the current test again in a child process on |display|; answers
// its exit status.
int RunCurrentTestOn(const std::string& display) {
  const testing::TestInfo* info =
      testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") +
                             info->test_suite_name() + "." + info->name();
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, "DISPLAY=", 8) != 0 &&
        strncmp(*entry, kChildVariable, strlen(kChildVariable)) != 0) {
      environment.push_back(*entry);
    }
  }
  environment.push_back("DISPLAY=" + display);
  environment.push_back(std::string(kChildVariable) + "=1");
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(&entry[0]);
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::vector<char*> argv = {&program[0], const_cast<char*>(filter.c_str()),
                             nullptr};
  fflush(nullptr);
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    // A test ended from outside takes the child with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (PollUntil(
          [&] {
            const pid_t waited = waitpid(child, &status, WNOHANG);
            return waited == child || (waited < 0 && errno != EINTR);
          },
          kChildBoundMs)) {
    return status;
  }
  // Where it hangs is what the failure can tell; the time-out would tell
  // nothing. Said at once, so that even a gdb too slow to end in time
  // leaves word of the hang.
  fprintf(stderr,
          "the test on %s did not end within %d s; reading its stacks\n",
          display.c_str(), kChildBoundMs / 1000);
  fflush(stderr);
  TempFolder folder;
  ADD_FAILURE() << "the test on " << display << " did not end within "
                << kChildBoundMs / 1000 << " s; its threads:\n"
                << ThreadStacks(child, folder.Path("stacks.txt"),
                                kStacksBoundMs);
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

KeySym KeySymOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z')
    return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9')
    return XK_0 + (vk - '0');
  switch (vk) {
    case VK_RETURN:
      return XK_Return;
    case VK_ESCAPE:
      return XK_Escape;
    case VK_TAB:
      return XK_Tab;
    case VK_SPACE:
      return XK_space;
    case VK_BACK:
      return XK_BackSpace;
    case VK_DELETE:
      return XK_Delete;
    case VK_HOME:
      return XK_Home;
    case VK_END:
      return XK_End;
    case VK_LEFT:
      return XK_Left;
    case VK_RIGHT:
      return XK_Right;
    case VK_UP:
      return XK_Up;
    case VK_DOWN:
      return XK_Down;
    case VK_MENU:
      return XK_Alt_L;
    case VK_SHIFT:
      return XK_Shift_L;
    case VK_CONTROL:
      return XK_Control_L;
  }
  return NoSymbol;
}

}  // namespace

void PrintTo(DisplayBackend backend, std::ostream* out) {
  *out << (backend == DisplayBackend::kX11 ? "x11" : "headless");
}

std::string DisplayBackendName(
    const testing::TestParamInfo<DisplayBackend>& info) {
  return info.param == DisplayBackend::kX11 ? "x11" : "headless";
}

void RunOnDisplayBackend(DisplayBackend backend,
                         const std::vector<TestMonitor>& monitors,
                         const std::function<void()>& body) {
  if (backend == DisplayBackend::kHeadless) {
    if (!monitors.empty()) {
      std::vector<RECT> rects, work;
      for (const TestMonitor& m : monitors) {
        rects.push_back(m.monitor);
        work.push_back(m.work);
      }
      ASSERT_TRUE(PlatformHeadlessSetMonitors(rects.data(), work.data(),
                                              static_cast<int>(rects.size())));
    }
    body();
    if (!monitors.empty())
      PlatformHeadlessSetMonitors(nullptr, nullptr, 0);
    return;
  }
  if (InX11Child()) {
    body();
    return;
  }
  RECT screen = Union(monitors);
  std::string why;
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start(screen.right, screen.bottom, &why);
  if (!xvfb) {
    GTEST_SKIP() << "no virtual display: " << why;
  }
  if (!monitors.empty()) {
    ASSERT_TRUE(DescribeMonitors(xvfb->display(), monitors));
  }
  const int status = RunCurrentTestOn(xvfb->display());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test on " << xvfb->display() << " ended with status " << status;
}

uint32_t AwaitScreenPixel(int x, int y, uint32_t expected) {
  RECT one = {x, y, x + 1, y + 1};
  std::vector<uint32_t> pixel = AwaitScreenArea(one, {expected});
  return pixel.empty() ? 0xFFFFFFFF : pixel[0];
}

std::vector<uint32_t> AwaitScreenArea(const RECT& area,
                                      const std::vector<uint32_t>& expected) {
  return AwaitScreenArea(area, [&expected](const std::vector<uint32_t>& seen) {
    return seen == expected;
  });
}

std::vector<uint32_t> AwaitScreenArea(
    const RECT& area,
    const std::function<bool(const std::vector<uint32_t>&)>& done) {
  Display* display = nullptr;
  if (InX11Child())
    display = XOpenDisplay(getenv("DISPLAY"));
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::vector<uint32_t> pixels;
  PumpMessagesUntil([&] {
    pixels.clear();
    if (display) {
      XSync(display, False);
      XImage* image = XGetImage(display, DefaultRootWindow(display), area.left,
                                area.top, width, height, AllPlanes, ZPixmap);
      if (image) {
        pixels.reserve(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) &
                             0xFFFFFF);
        }
        XDestroyImage(image);
      }
    } else {
      std::vector<DWORD> read(static_cast<size_t>(width) * height);
      if (PlatformHeadlessReadScreen(&area, read.data())) {
        for (DWORD pixel : read)
          pixels.push_back(pixel & 0xFFFFFF);
      }
    }
    return done(pixels);
  });
  if (display)
    XCloseDisplay(display);
  return pixels;
}

bool OnVirtualDisplay() {
  return InX11Child();
}

struct Person::X11 {
  Display* display = nullptr;
  ::Window other = 0;
};

Person::Person() {
  if (!InX11Child())
    return;
  x11_ = new X11;
  x11_->display = XOpenDisplay(getenv("DISPLAY"));
  if (!x11_->display) {
    // The headless calls then fail each action instead of crashing.
    ADD_FAILURE() << "the person cannot reach display " << getenv("DISPLAY");
    delete x11_;
    x11_ = nullptr;
    return;
  }
  // A person's key is tapped, never held: with the server's repeat on, a
  // release sent late by a stalled test (the delay is 660 ms) arrives after
  // repeats of the key, so "pw1" could be typed as "pppww1".
  XAutoRepeatOff(x11_->display);
  XSync(x11_->display, False);
}

// The identifier of the headless stand-in for another program's shortcut.
const int kHeldShortcutId = 0xBFFF;

Person::~Person() {
  if (holds_headless_shortcut_)
    UnregisterHotKey(nullptr, kHeldShortcutId);
  if (!x11_)
    return;
  if (x11_->display)
    XCloseDisplay(x11_->display);
  delete x11_;
}

void Person::MoveTo(int x, int y) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessMouseMove(x, y));
    return;
  }
  XTestFakeMotionEvent(x11_->display, -1, x, y, CurrentTime);
  XSync(x11_->display, False);
}

void Person::Button(bool down) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessMouseButton(VK_LBUTTON, down ? TRUE : FALSE));
    return;
  }
  XTestFakeButtonEvent(x11_->display, 1, down ? True : False, CurrentTime);
  XSync(x11_->display, False);
}

void Person::Click(int x, int y) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessClick(x, y, VK_LBUTTON));
    return;
  }
  XTestFakeMotionEvent(x11_->display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 1, True, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 1, False, CurrentTime);
  XSync(x11_->display, False);
}

void Person::RightClick(int x, int y) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessClick(x, y, VK_RBUTTON));
    return;
  }
  XTestFakeMotionEvent(x11_->display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 3, True, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 3, False, CurrentTime);
  XSync(x11_->display, False);
}

void Person::Wheel(int x, int y) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessMouseMove(x, y));
    EXPECT_TRUE(PlatformHeadlessMouseWheel(WHEEL_DELTA, FALSE));
    return;
  }
  // X reports the wheel as presses of buttons 4 (away) and 5.
  XTestFakeMotionEvent(x11_->display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 4, True, CurrentTime);
  XTestFakeButtonEvent(x11_->display, 4, False, CurrentTime);
  XSync(x11_->display, False);
}

bool Person::HoldShortcut(UINT vk) {
  if (!x11_) {
    holds_headless_shortcut_ =
        RegisterHotKey(nullptr, kHeldShortcutId, MOD_CONTROL | MOD_ALT, vk);
    return holds_headless_shortcut_;
  }
  KeyCode code = XKeysymToKeycode(x11_->display, KeySymOf(vk));
  if (!code)
    return false;
  XGrabKey(x11_->display, code, ControlMask | Mod1Mask,
           DefaultRootWindow(x11_->display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(x11_->display, False);
  return true;
}

void Person::Key(UINT vk, bool down) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessKey(vk, down ? TRUE : FALSE));
    return;
  }
  KeyCode code = XKeysymToKeycode(x11_->display, KeySymOf(vk));
  ASSERT_NE(0, code) << "no key for " << vk;
  XTestFakeKeyEvent(x11_->display, code, down ? True : False, CurrentTime);
  XSync(x11_->display, False);
}

void Person::Type(const std::wstring& text) {
  if (!x11_) {
    EXPECT_TRUE(PlatformHeadlessType(text.c_str()));
    return;
  }
  for (wchar_t c : text) {
    bool upper = c >= L'A' && c <= L'Z';
    UINT vk = upper ? static_cast<UINT>(c)
              : (c >= L'a' && c <= L'z')
                  ? static_cast<UINT>(c - L'a' + 'A')
                  : (c == L' ' ? VK_SPACE : static_cast<UINT>(c));
    if (upper)
      Key(VK_SHIFT, true);
    Key(vk, true);
    Key(vk, false);
    if (upper)
      Key(VK_SHIFT, false);
  }
}

void Person::FocusAnotherProgram() {
  if (!x11_) {
    // The headless screen has no other programs: the process's windows
    // lose the activation as if one had taken it.
    SetActiveWindow(nullptr);
    return;
  }
  Display* display = x11_->display;
  if (!x11_->other) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    x11_->other = XCreateWindow(
        display, DefaultRootWindow(display), 0, 0, 10, 10, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, x11_->other);
    XSync(display, False);
  }
  XSetInputFocus(display, x11_->other, RevertToParent, CurrentTime);
  XSync(display, False);
}

}  // namespace test_support
