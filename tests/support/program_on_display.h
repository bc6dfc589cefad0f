// The program as a person meets it: a virtual X display with a window
// manager, `Qirvo` started on it as a process of its own (beside the test
// binary), its windows found by their instance name or title, and a
// person's mouse and keys through XTest. Tests, tools and benchmarks that
// drive the whole program share it.
//
//   test_support::ProgramOnDisplay screen;
//   if (!screen.StartDisplay(&why)) GTEST_SKIP() << why;
//   screen.Start({"--open", tone}, "wav:" + capture);
//   const auto window = screen.AwaitMainWindow();
//   screen.Click(...);
//   screen.Close(window);
//   EXPECT_EQ(0, screen.AwaitExit());

#ifndef TESTS_SUPPORT_PROGRAM_ON_DISPLAY_H_
#define TESTS_SUPPORT_PROGRAM_ON_DISPLAY_H_

#include <stdint.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/temp_folder.h"
#include "support/tone_file.h"

struct _XDisplay;

namespace test_support {

class Xvfb;

// An X window id (Xlib's Window).
typedef unsigned long XWindowId;

class ProgramOnDisplay {
 public:
  ProgramOnDisplay();
  // Kills a program still running.
  ~ProgramOnDisplay();
  ProgramOnDisplay(const ProgramOnDisplay&) = delete;
  ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

  // False with the reason in |why| when there is no virtual display.
  bool StartDisplay(std::string* why);

  // Set in the environment of every program started from now on (the
  // stand-in's QIRVO_CONNECT_TO, a fresh HOME).
  void SetEnvironment(const std::string& name, const std::string& value);
  // Every program started from now on may write files of at most |bytes|
  // (RLIMIT_FSIZE): a full disk without privileges. 0 lifts the limit.
  void set_file_size_limit(uint64_t bytes) { file_size_limit_ = bytes; }
  // Started programs print nothing (a benchmark's output stays its own).
  void set_quiet(bool quiet) { quiet_ = quiet; }
  // The program started: `Qirvo` beside the running binary unless set.
  void set_program(const std::string& path) { program_ = path; }

  // Starts the program on the display; its sound goes to |audio| (the
  // layer's output names: "null", "wav:PATH").
  void Start(const std::vector<std::string>& args,
             const std::string& audio = "null");
  // Another start of the program; its exit status once it ended, -1 when
  // it does not end.
  int RunAnother(const std::vector<std::string>& args);
  pid_t pid() const { return pid_; }

  // The program's exit status once it ended; -1 when it does not end.
  int AwaitExit();
  // Ends the program as a crash or a power cut would.
  void Kill();
  bool running();
  // How the program last started stands, for a failure's message: "running",
  // "ended with N" or "ended by signal S".
  std::string State();

  // The program's main window once it is shown; 0 when it never shows or
  // the program ended first, and then why is printed (NoWindowReport()).
  XWindowId AwaitMainWindow();
  // For a window that never showed: how the program stands, its windows of
  // |instance| (empty: all) shown or not (whether the window manager framed
  // them, and where they stand), the window manager's state and output, and
  // the program's threads' stacks where gdb is installed.
  std::string NoWindowReport(const std::string& instance);
  // The running program's threads' stacks through gdb; empty when it ended.
  // A UI thread that hangs shows here; a lost event leaves it waiting for
  // work.
  std::string ThreadStacks();
  // The first viewable window whose instance name is |instance| (any when
  // empty) and, when |title| is given, whose title is |title|; 0 when there
  // is none.
  XWindowId FindWindow(const std::string& instance,
                       const std::string& title = std::string());
  // Waits for such a window; 0 after kNoHangMs.
  XWindowId AwaitWindow(const std::string& instance,
                        const std::string& title = std::string());
  // Every viewable window of |instance|.
  std::vector<XWindowId> Windows(const std::string& instance);
  std::string WindowName(XWindowId window);
  // The window's rectangle on the screen.
  RECT Place(XWindowId window);
  bool Viewable(XWindowId window);
  // Whether a click at (x, y) of the screen lands in |window|: no other
  // window is over it there, nor a frame the window manager has not yet
  // taken away from a window just hidden.
  bool TakesClickAt(XWindowId window, int x, int y);
  // Whether a layered window (a menu, a toast) was given its first picture:
  // its shape, set with the picture, is on the server. Mapped before that,
  // it shows whatever was under it.
  bool HasPicture(XWindowId window);
  // Whether the keyboard's keys go to |window| (or one of its children):
  // the window manager gives the focus some time after a click, and keys
  // typed before it did go elsewhere.
  bool HasKeyboard(XWindowId window);
  // The window manager's close: WM_DELETE_WINDOW to the window.
  void Close(XWindowId window);

  // Waits until the navigation's row whose name ends left of |node| (window
  // coordinates of the point a person clicks) shows its icon and name; false
  // after kNoHangMs. The lists' rows come a moment after the window, once
  // the lists are read: a press on the empty place they take is no press
  // on a row, as a person who sees no row there does not click it.
  bool AwaitNavigationRow(XWindowId window, POINT node);

  // The screen's pixels (0xRRGGBB, row by row) of |area|; empty when they
  // cannot be read.
  std::vector<uint32_t> Pixels(const RECT& area);
  uint32_t PixelAt(int x, int y);
  // The window's pixels as the screen shows them, once they hold |color|
  // at |at| (window coordinates; null: the window's centre) or kNoHangMs
  // passed; its place in |area|.
  std::vector<uint32_t> Look(XWindowId window,
                             uint32_t color,
                             RECT* area,
                             const POINT* at = nullptr);

  // A person's hands. Each returns once the display has the event; a
  // button's once it passed the window manager, so keys typed next reach
  // the program after it.
  void MoveTo(int x, int y);
  void Click(int x, int y);
  void DoubleClick(int x, int y);
  void RightClick(int x, int y);
  // The left button pressed at |from|, moved to |to| in steps, released.
  void Drag(int from_x, int from_y, int to_x, int to_y);
  // A notch of the wheel over a point, towards the person when |down|.
  void Wheel(int x, int y, bool down);
  // A chord of keys (X keysyms) pressed in order and released in reverse.
  void Chord(const std::vector<unsigned long>& keys);
  // Types printable ASCII text key by key.
  void Type(const std::string& text);

  _XDisplay* display() const { return display_; }
  // ":N".
  std::string display_name() const;

 private:
  pid_t Spawn(const std::vector<std::string>& args, const std::string& audio);
  bool Ended();
  void Button(int button, bool down);
  // Returns once the display shows |button| |down| (or up).
  void AwaitButton(int button, bool down);

  std::unique_ptr<Xvfb> xvfb_;
  TempFolder leak_folder_;
  _XDisplay* display_ = nullptr;
  std::map<std::string, std::string> environment_;
  std::string program_;
  bool quiet_ = false;
  uint64_t file_size_limit_ = 0;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  // Why the last start made no process ("fork: ..."), empty when it did.
  std::string start_error_;
};

// Whether a capture file ("wav:PATH" output) holds sound past its header:
// at least |loud_samples| samples beyond a quiet level in its first MiB.
bool HeardSound(const std::string& capture, int loud_samples = 1000);
// What PRAGMA integrity_check answers for the database at |path| ("ok"),
// or why it could not ask ("cannot open: ..."). The file is opened as the
// program's next start opens it: a journal a killed writer left is played
// back first (a read-only look cannot, and fails on it).
std::string DatabaseIntegrity(const std::string& path);
// Runs |sql| (statements separated by ';') on the database at |path|;
// false with nothing changed when any fails.
bool DatabaseExecute(const std::string& path, const std::string& sql);
// The first column of the first row |sql| answers; -1 when it cannot be
// read.
int64_t DatabaseNumber(const std::string& path, const std::string& sql);

}  // namespace test_support

#endif  // TESTS_SUPPORT_PROGRAM_ON_DISPLAY_H_
