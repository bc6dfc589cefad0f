// The program as a person starts it: `Qirvo` on a virtual X display with a
// window manager shows its main window with the skin's look, and closing
// that window ends the program with its database whole. The window seen is
// kept as a picture (QIRVO_SCREENSHOT_DIR).

#include <math.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/poll.h"
#include "support/screenshot.h"
#include "support/session_bus_daemon.h"
#include "support/temp_folder.h"
#include "support/toolkit_suppressions.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The skin's main colour behind everything.
const uint32_t kWindowColor = 0x15171C;

std::string ProgramPath() {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return std::string();
  self[length] = 0;
  std::string path(self);
  return path.substr(0, path.rfind('/') + 1) + "Qirvo";
}

std::string WindowName(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(
          display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
          False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
  }
  if (data)
    XFree(data);
  return name;
}

// The first viewable window below |parent| whose instance name is
// |instance|; 0 when there is none.
Window FindWindow(Display* display, Window parent, const char* instance) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XClassHint hint = {};
    XWindowAttributes attributes;
    if (XGetClassHint(display, children[i], &hint)) {
      if (std::string(hint.res_name) == instance &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (!found)
      found = FindWindow(display, children[i], instance);
  }
  if (children)
    XFree(children);
  return found;
}

// A virtual display with a window manager, and the program started on it.
class ProgramOnDisplay {
 public:
  ~ProgramOnDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_)
      XCloseDisplay(display_);
  }

  // False with the reason in |why| when there is no virtual display.
  bool StartDisplay(std::string* why) {
    xvfb_ = test_support::Xvfb::Start(1280, 800, why);
    if (!xvfb_ || !xvfb_->StartWindowManager(why))
      return false;
    display_ = XOpenDisplay(xvfb_->display().c_str());
    // Windows the program destroys while the test looks at them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!display_) {
      *why = "cannot open " + xvfb_->display();
      return false;
    }
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    return test_support::PollUntil([this, check] {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1,
                         False, XA_WINDOW, &type, &format, &count, &after,
                         &data);
      if (data)
        XFree(data);
      return count == 1;
    });
  }

  // Starts the program on the display; its sound goes to |audio| (the
  // layer's output names: "null", "wav:PATH").
  void Start(const std::vector<std::string>& args,
             const std::string& audio = "null") {
    exited_ = false;
    pid_ = Spawn(args, audio);
  }

  // Another start of the program; its exit status once it ended, -1 when
  // it does not end.
  int RunAnother(const std::vector<std::string>& args) {
    const pid_t pid = Spawn(args, "null");
    int status = 0;
    bool ended = test_support::PollUntil(
        [pid, &status] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
  }

  // The program's main window once it is shown; 0 when it never shows.
  Window AwaitMainWindow() {
    Window window = 0;
    test_support::PollUntil([this, &window] {
      window =
          FindWindow(display_, DefaultRootWindow(display_), "qirvo_wnd_main");
      return window != 0 || Ended();
    });
    return window;
  }

  // The window's pixels (0xRRGGBB) as the screen shows them, once they
  // hold |color| at the window's centre.
  std::vector<uint32_t> Look(Window window, uint32_t color, RECT* area) {
    std::vector<uint32_t> pixels;
    test_support::PollUntil([&] {
      XWindowAttributes attributes;
      XGetWindowAttributes(display_, window, &attributes);
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                            &x, &y, &child);
      *area = RECT{x, y, x + attributes.width, y + attributes.height};
      XImage* image =
          XGetImage(display_, DefaultRootWindow(display_), x, y,
                    attributes.width, attributes.height, AllPlanes, ZPixmap);
      if (!image)
        return false;
      pixels.clear();
      for (int row = 0; row < attributes.height; ++row) {
        for (int column = 0; column < attributes.width; ++column)
          pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
      }
      XDestroyImage(image);
      return pixels[pixels.size() / 2 + attributes.width / 2] == color;
    });
    return pixels;
  }

  // The window manager's close: WM_DELETE_WINDOW to the window.
  void Close(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  // The program's exit status once it ended; -1 when it does not end.
  int AwaitExit() {
    test_support::PollUntil([this] { return Ended(); });
    if (!exited_)
      return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 1000 + status_;
  }

  // Ends the program as a crash or a power cut would.
  void Kill() {
    kill(pid_, SIGKILL);
    AwaitExit();
  }

  Display* display() const { return display_; }
  bool running() { return !Ended(); }

  // A person's left click at a screen point.
  void Click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }
  // A chord of keys pressed in order and released in reverse.
  void Chord(const std::vector<KeySym>& keys) {
    for (KeySym key : keys) {
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True,
                        CurrentTime);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False,
                        CurrentTime);
    }
    XFlush(display_);
  }
  // The screen's pixel (0xRRGGBB).
  uint32_t PixelAt(int x, int y) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image)
      return 0;
    const uint32_t pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }

  // The window's rectangle on the screen.
  RECT Place(Window window) {
    XWindowAttributes attributes = {};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                          &x, &y, &child);
    return RECT{x, y, x + attributes.width, y + attributes.height};
  }
  bool Viewable(Window window) {
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
  }

 private:
  pid_t Spawn(const std::vector<std::string>& args, const std::string& audio) {
    std::vector<std::string> argv = {ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The program shows web pages (the library's at start): the leak
    // checker passes over the toolkit, as in the tests that show pages, and
    // so no longer sees through thread-local storage, where the UI loop
    // keeps the play events still queued when it ended, and where the
    // loader keeps what it allocates when a module with thread-local data
    // is unloaded.
    const char* own = getenv("LSAN_OPTIONS");
    const std::string leaks = test_support::ToolkitLeakOptions(
        own ? own : "", leak_folder_.Path("."),
        "leak:PlayEventNotifier::Deliver\nleak:_dl_close_worker\n");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      if (!leaks.empty())
        setenv("LSAN_OPTIONS", leaks.c_str(), 1);
      setenv("QIRVO_AUDIO_OUTPUT", audio.c_str(), 1);
      std::vector<char*> pointers;
      for (std::string& arg : argv)
        pointers.push_back(&arg[0]);
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    return pid;
  }

  bool Ended() {
    if (exited_)
      return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      pid_ = -1;
    }
    return exited_;
  }

  std::unique_ptr<test_support::Xvfb> xvfb_;
  test_support::TempFolder leak_folder_;
  Display* display_ = nullptr;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

std::string IntegrityOf(const std::wstring& path) {
  std::string narrow(path.begin(), path.end());
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(narrow.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

TEST(ProgramScreenTest, ShowsItsMainWindowAndEndsWhenClosedWithNoTray) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  const Window window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << "no window of class qirvo_wnd_main";
  EXPECT_EQ("Qirvo", WindowName(screen.display(), window));

  RECT area;
  std::vector<uint32_t> pixels = screen.Look(window, kWindowColor, &area);
  ASSERT_EQ(1000, area.right - area.left);
  ASSERT_EQ(680, area.bottom - area.top);
  EXPECT_EQ(kWindowColor, pixels[pixels.size() / 2 + 500]);
  test_support::KeepScreenshot(area, pixels, "program_main_window.png");

  // Nothing shows a tray icon here, so closing cannot hide to the tray:
  // the program ends, its database whole.
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

// |seconds| of a 440 Hz tone, 16-bit stereo at 44.1 kHz.
bool WriteTone(const std::string& path, uint32_t seconds = 1) {
  const uint32_t rate = 44100, frames = rate * seconds;
  const uint32_t data_size = frames * 4;
  std::string bytes = "RIFF";
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&bytes](uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  put32(36 + data_size);
  bytes += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(2);
  put32(rate);
  put32(rate * 4);
  put16(4);
  put16(16);
  bytes += "data";
  put32(data_size);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t sample =
        static_cast<int16_t>(12000 * sin(2 * M_PI * 440 * i / rate));
    put16(static_cast<uint16_t>(sample));
    put16(static_cast<uint16_t>(sample));
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written =
      fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

// Whether the capture holds sound past its header.
bool HeardSound(const std::string& capture) {
  FILE* file = fopen(capture.c_str(), "rb");
  if (!file)
    return false;
  std::vector<unsigned char> bytes(1 << 20);
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  int loud = 0;
  for (size_t i = 44; i + 1 < read; i += 2) {
    const int16_t sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (sample > 4000 || sample < -4000)
      ++loud;
  }
  return loud > 1000;
}

TEST(ProgramScreenTest, ASecondStartHandsItsFileToTheFirst) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  ASSERT_TRUE(WriteTone(tone));
  screen.Start({}, "wav:" + capture);
  const Window window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);

  // Both ways a person writes the switch.
  EXPECT_EQ(0, screen.RunAnother({"--open", tone}));
  EXPECT_TRUE(test_support::PollUntil([&] { return HeardSound(capture); }))
      << "the first instance never played the file";
  EXPECT_EQ(0, screen.RunAnother({"--open=" + tone}));

  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

TEST(ProgramScreenTest, AKillWhilePlayingLeavesTheDatabaseWhole) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  ASSERT_TRUE(WriteTone(tone));
  screen.Start({"--open", tone}, "wav:" + capture);
  ASSERT_NE(0u, screen.AwaitMainWindow());
  ASSERT_TRUE(test_support::PollUntil([&] { return HeardSound(capture); }));
  screen.Kill();
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

// Where the play button sits in the main window (the skin's play bar at
// the bottom, its button the second from the left).
const int kPlayButtonX = 87;
const int kPlayButtonY = 643;

// Ends the program as a person does from the tray: the icon's menu, its
// last item "退出".
void QuitFromTray(ProgramOnDisplay* screen,
                  test_support::FakeStatusNotifierWatcher* watcher,
                  const std::string& item) {
  screen->MoveTo(640, 500);
  ASSERT_TRUE(watcher->Click(item, "ContextMenu", 640, 500));
  Display* display = screen->display();
  Window menu = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    menu = FindWindow(display, DefaultRootWindow(display), "qirvo_wnd_menu");
    return menu != 0;
  })) << "the tray menu never showed";
  const RECT place = screen->Place(menu);
  screen->Click((place.left + place.right) / 2, place.bottom - 20);
}

// A person's session: a song plays, the window closes to the tray and comes
// back from it, the tray ends the program; the next start shows the same
// song at the same place and plays it at a click.
TEST(ProgramScreenTest, ASessionComesBackAfterTheTrayAndAQuit) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  auto bus = test_support::SessionBusDaemon::Start(&why);
  if (!bus)
    GTEST_SKIP() << why;
  test_support::FakeStatusNotifierWatcher watcher;
  ASSERT_TRUE(watcher.Start());
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string first_capture = folder + "/first.wav";
  const std::string second_capture = folder + "/second.wav";
  // Long enough to be playing still when the hot key comes.
  ASSERT_TRUE(WriteTone(tone, 60));

  screen.Start({"--open", tone}, "wav:" + first_capture);
  const Window window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return HeardSound(first_capture);
  })) << "the opened file never played";
  std::string title;
  ASSERT_TRUE(test_support::PollUntil([&] {
    title = WindowName(screen.display(), window);
    return title != "Qirvo";
  })) << "the title never followed the song";
  const RECT place = screen.Place(window);

  // Closing hides the window to the tray; the icon's click brings it back.
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !watcher.items().empty(); }));
  const std::string item = watcher.items()[0];
  screen.Close(window);
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !screen.Viewable(window); }));
  EXPECT_TRUE(screen.running());
  ASSERT_TRUE(watcher.Click(item, "Activate", 900, 5));
  ASSERT_TRUE(test_support::PollUntil([&] { return screen.Viewable(window); }))
      << "the tray's click did not show the window";

  QuitFromTray(&screen, &watcher, item);
  ASSERT_EQ(0, screen.AwaitExit()) << "the tray menu's exit did not end it";
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));

  // The next start: the same song, the same place, nothing playing until
  // the person clicks play.
  screen.Start({}, "wav:" + second_capture);
  const Window again = screen.AwaitMainWindow();
  ASSERT_NE(0u, again);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return WindowName(screen.display(), again) == title;
  })) << "the last song was not restored: "
      << title;
  const RECT second_place = screen.Place(again);
  EXPECT_EQ(place.left, second_place.left);
  EXPECT_EQ(place.top, second_place.top);
  EXPECT_FALSE(HeardSound(second_capture));
  screen.Click(second_place.left + kPlayButtonX,
               second_place.top + kPlayButtonY);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return HeardSound(second_capture);
  })) << "the play button did not play the restored song";
  RECT area;
  std::vector<uint32_t> pixels = screen.Look(again, kWindowColor, &area);
  test_support::KeepScreenshot(area, pixels, "program_session_restored.png");

  // The global play/pause key (Ctrl+Alt+P unless set otherwise) reaches
  // the program wherever the keyboard is: the button takes its play look.
  const int button_x = second_place.left + kPlayButtonX;
  const int button_y = second_place.top + kPlayButtonY;
  const uint32_t playing_look = screen.PixelAt(button_x, button_y);
  screen.Chord({XK_Control_L, XK_Alt_L, XK_p});
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.PixelAt(button_x, button_y) != playing_look;
  })) << "the hot key did not pause";

  QuitFromTray(&screen, &watcher, item.empty() ? item : watcher.items().back());
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

TEST(ProgramScreenTest, InstallAloneEndsWithoutAWindow) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({"--install"});
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ(0u,
            FindWindow(screen.display(), DefaultRootWindow(screen.display()),
                       "qirvo_wnd_main"));
}

}  // namespace
