/*
 * Runs the program on a virtual X display and drives it from outside with synthetic input, window
 * queries and screen pixels. StartDisplay comes before whatever uses display_, and SetEnvironment
 * before the start that should see the value. Start and RunAnother both fork through Spawn; Ended
 * reaps the process of Start and keeps its status for State, running and AwaitExit. Input requests
 * are flushed at once, and waits for a state go through PollUntil. The free functions at the end
 * work on files: a sound capture and SQLite databases.
 */
#include "support/program_on_display.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "support/child_launch.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/server_process.h"
#include "support/thread_stacks.h"
#include "support/toolkit_suppressions.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace test_support {

namespace {

std::string BesideThisProgram(const std::string& name) {
  char self[4096];
  // readlink adds no terminator, so one byte is held back for it.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return name;
  self[length] = 0;
  std::string path(self);
  // Keeps the folder with its slash: "/out/tests" and "Qirvo" give "/out/Qirvo".
  return path.substr(0, path.rfind('/') + 1) + name;
}

std::string InstanceOf(Display* display, Window window) {
  XClassHint hint = {};
  std::string instance;
  // A window without the hint, or one already destroyed, yields an empty name. Both strings belong
  // to the caller and are freed after the copy.
  if (XGetClassHint(display, window, &hint)) {
    if (hint.res_name)
      instance = hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return instance;
}

std::string NameOf(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  // The length is in 32-bit units, so up to 1024 bytes of the title are read. A title not stored
  // as UTF8_STRING comes back empty.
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

// The pointer state's bit of |button|; 0 for buttons the state leaves out.
unsigned int ButtonMaskOf(int button) {
  static const unsigned int kMasks[] = {Button1Mask, Button2Mask, Button3Mask,
                                        Button4Mask, Button5Mask};
  return button >= 1 && button <= 5 ? kMasks[button - 1] : 0;
}

// IsViewable also requires every ancestor to be mapped, so a mapped window inside a hidden frame
// does not count.
bool ShownOnScreen(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) &&
         attributes.map_state == IsViewable;
}

// Calls |visit| on every window below |parent|, depth first, until it
// returns false; false once it did.
bool VisitWindowsBelow(Display* display,
                       Window parent,
                       const std::function<bool(Window)>& visit) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  // A window may vanish during the walk; returning true lets the walk go on with its siblings.
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return true;
  bool go_on = true;
  for (unsigned int i = 0; go_on && i < count; ++i)
    go_on =
        visit(children[i]) && VisitWindowsBelow(display, children[i], visit);
  if (children)
    XFree(children);
  return go_on;
}

// Viewable windows below |parent| (depth first) of |instance| and, when
// given, |title|; stops at the first when |first_only|.
void Collect(Display* display,
             Window parent,
             const std::string& instance,
             const std::string& title,
             bool first_only,
             std::vector<XWindowId>* found) {
  VisitWindowsBelow(display, parent, [&](Window window) {
    if ((instance.empty() || InstanceOf(display, window) == instance) &&
        (title.empty() || NameOf(display, window) == title) &&
        ShownOnScreen(display, window)) {
      found->push_back(window);
    }
    // With |first_only|, |found| must come in empty, or the walk stops at the first window it
    // visits.
    return !first_only || found->empty();
  });
}

// Every window below |parent|, depth first, shown or not.
void AllWindows(Display* display,
                Window parent,
                std::vector<XWindowId>* found) {
  VisitWindowsBelow(display, parent, [&](Window window) {
    found->push_back(window);
    return true;
  });
}

}  // namespace

ProgramOnDisplay::ProgramOnDisplay() : program_(BesideThisProgram("Qirvo")) {}

ProgramOnDisplay::~ProgramOnDisplay() {
  // Once reaped, the process number may belong to another process, so exited_ guards the kill. The
  // waitpid leaves no zombie behind.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Closed in the body, because xvfb_ is a member and is destroyed only after it.
  if (display_)
    XCloseDisplay(display_);
}

bool ProgramOnDisplay::StartDisplay(std::string* why) {
  xvfb_ = Xvfb::Start(1280, 800, why);
  if (!xvfb_ || !xvfb_->StartWindowManager(why))
    return false;
  display_ = XOpenDisplay(xvfb_->display().c_str());
  // Windows the program destroys while the test looks at them.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (!display_) {
    *why = "cannot open " + xvfb_->display();
    return false;
  }
  // A window manager following EWMH puts this property on the root window to show that it is
  // running. Waiting for it means that windows shown later find a manager.
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  return PollUntil([this, check] {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1,
                       False, XA_WINDOW, &type, &format, &count, &after, &data);
    if (data)
      XFree(data);
    return count == 1;
  });
}

std::string ProgramOnDisplay::display_name() const {
  return xvfb_ ? xvfb_->display() : std::string();
}

void ProgramOnDisplay::SetEnvironment(const std::string& name,
                                      const std::string& value) {
  environment_[name] = value;
}

void ProgramOnDisplay::Start(const std::vector<std::string>& args,
                             const std::string& audio) {
  exited_ = false;
  status_ = 0;
  pid_ = Spawn(args, audio);
}

// Leaves pid_ and status_ alone, so the program of Start can run meanwhile. Returns -1 when no
// process was made or it had to be killed, the exit code after a normal end, and 1000 plus the raw
// wait status after a signal: SIGKILL gives 1009.
int ProgramOnDisplay::RunAnother(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args, "null");
  if (pid < 0)
    return -1;
  int status = 0;
  const bool ended = PollUntil(
      [pid, &status] { return waitpid(pid, &status, WNOHANG) == pid; },
      kProgramNoHangMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

// After a failed fork Ended is true at once while exited_ stays false, so the result is -1, the
// same as for a hang.
int ProgramOnDisplay::AwaitExit() {
  PollUntil([this] { return Ended(); }, kProgramNoHangMs);
  if (!exited_) {
    // Where it hangs is the whole of what the failure can tell.
    fprintf(stderr, "program_on_display: the program did not end\n%s\n",
            ThreadStacks().c_str());
    return -1;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 1000 + status_;
}

void ProgramOnDisplay::Kill() {
  if (pid_ > 0 && !exited_)
    kill(pid_, SIGKILL);
  // AwaitExit reaps the process, so State then reports the signal.
  AwaitExit();
}

bool ProgramOnDisplay::running() {
  return pid_ > 0 && !Ended();
}

std::string ProgramOnDisplay::State() {
  if (pid_ <= 0)
    return start_error_.empty() ? "not started" : start_error_;
  // Ended comes first because it is what fills status_.
  if (!Ended())
    return "running";
  if (WIFSIGNALED(status_))
    return "ended by signal " + std::to_string(WTERMSIG(status_));
  return "ended with " + std::to_string(WEXITSTATUS(status_));
}

XWindowId ProgramOnDisplay::AwaitMainWindow() {
  XWindowId window = 0;
  PollUntil(
      [this, &window] {
        window = FindWindow("qirvo_wnd_main");
        // Checking Ended too stops the wait as soon as the program dies, rather than after the
        // full bound. The window is then 0 and the report is printed.
        return window != 0 || Ended();
      },
      kProgramNoHangMs);
  if (!window) {
    fprintf(stderr, "program_on_display: no main window shown\n%s\n",
            NoWindowReport("qirvo_wnd_main").c_str());
  }
  return window;
}

std::string ProgramOnDisplay::NoWindowReport(const std::string& instance) {
  std::string report = "the program: " + State() + "\n";
  std::vector<XWindowId> all;
  AllWindows(display_, DefaultRootWindow(display_), &all);
  for (XWindowId window : all) {
    const std::string of = InstanceOf(display_, window);
    // Windows without a class name are passed over; an empty |instance| reports all the named
    // ones.
    if (of.empty() || (!instance.empty() && of != instance))
      continue;
    // Zeroed, so a window that vanished since the listing prints as unmapped and 0x0.
    XWindowAttributes attributes = {};
    XGetWindowAttributes(display_, window, &attributes);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, window, &root, &parent, &children, &count);
    if (children)
      XFree(children);
    // In the order of IsUnmapped, IsUnviewable and IsViewable, which are 0, 1 and 2.
    static const char* const kStates[] = {"unmapped", "unviewable", "viewable"};
    report += "its window " + std::to_string(window) + " " + of + " \"" +
              NameOf(display_, window) +
              "\": " + kStates[attributes.map_state % 3] +
              (parent == root ? ", not framed" : ", framed") + ", " +
              std::to_string(attributes.width) + "x" +
              std::to_string(attributes.height) + " at " +
              std::to_string(Place(window).left) + "," +
              std::to_string(Place(window).top) + "\n";
  }
  if (xvfb_)
    report += xvfb_->WindowManagerReport() + "\n";
  return report + ThreadStacks();
}

std::string ProgramOnDisplay::ThreadStacks() {
  if (pid_ <= 0 || Ended())
    return std::string();
  return test_support::ThreadStacks(pid_, leak_folder_.Path("stacks.txt"));
}

// Looks once without waiting. An empty |title| matches any title, and 0 means that no viewable
// window fits.
XWindowId ProgramOnDisplay::FindWindow(const std::string& instance,
                                       const std::string& title) {
  std::vector<XWindowId> found;
  Collect(display_, DefaultRootWindow(display_), instance, title, true, &found);
  return found.empty() ? 0 : found.front();
}

// Does not watch for the program's end: if it dies first, the wait runs to kNoHangMs and returns
// 0.
XWindowId ProgramOnDisplay::AwaitWindow(const std::string& instance,
                                        const std::string& title) {
  XWindowId window = 0;
  PollUntil([&] {
    window = FindWindow(instance, title);
    return window != 0;
  });
  return window;
}

std::vector<XWindowId> ProgramOnDisplay::Windows(const std::string& instance) {
  std::vector<XWindowId> found;
  Collect(display_, DefaultRootWindow(display_), instance, std::string(), false,
          &found);
  return found;
}

std::string ProgramOnDisplay::WindowName(XWindowId window) {
  return NameOf(display_, window);
}

RECT ProgramOnDisplay::Place(XWindowId window) {
  XWindowAttributes attributes = {};
  XGetWindowAttributes(display_, window, &attributes);
  // The attributes hold a position relative to the parent, which is the frame once the window is
  // managed, so the origin is translated to the root. A client at 5,25 in a frame at 100,100 gives
  // left 105 and top 125.
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x,
                        &y, &child);
  return RECT{x, y, x + attributes.width, y + attributes.height};
}

bool ProgramOnDisplay::Viewable(XWindowId window) {
  return ShownOnScreen(display_, window);
}

bool ProgramOnDisplay::HasPicture(XWindowId window) {
  Bool bounding = False, clip = False;
  int x = 0, y = 0, clip_x = 0, clip_y = 0;
  unsigned int width = 0, height = 0, clip_width = 0, clip_height = 0;
  // True when the window has a bounding shape of its own, not just the default rectangle.
  return XShapeQueryExtents(display_, window, &bounding, &x, &y, &width,
                            &height, &clip, &clip_x, &clip_y, &clip_width,
                            &clip_height) &&
         bounding;
}

bool ProgramOnDisplay::TakesClickAt(XWindowId window, int x, int y) {
  const Window root = DefaultRootWindow(display_);
  int local_x = 0, local_y = 0;
  Window top = 0;
  // Translating from the root to the root leaves the point as it is; the call is made for |top|,
  // the root's child under that point. Another window lying over this one there makes |top|
  // differ.
  XTranslateCoordinates(display_, root, root, x, y, &local_x, &local_y, &top);
  if (!top || !ShownOnScreen(display_, window))
    return false;
  // The window itself or its frame: the root's child it is in.
  for (Window at = window; at && at != root;) {
    if (at == top)
      return true;
    Window up_root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, at, &up_root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    at = parent;
  }
  return false;
}

bool ProgramOnDisplay::HasKeyboard(XWindowId window) {
  Window focus = 0;
  int revert = 0;
  // Climbs from the focus window towards the root, so focus on a descendant counts as well. No
  // focus (0) and PointerRoot name no window and give false.
  XGetInputFocus(display_, &focus, &revert);
  // The focus may stand on one of the window's children.
  while (focus != 0 && focus != PointerRoot) {
    if (focus == window)
      return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, focus, &root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    if (parent == root)
      return false;
    focus = parent;
  }
  return false;
}

// Sends the request a window manager sends for its close button. The program decides how to
// answer, and nothing here waits for it.
void ProgramOnDisplay::Close(XWindowId window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

std::vector<uint32_t> ProgramOnDisplay::Pixels(const RECT& area) {
  std::vector<uint32_t> pixels;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0)
    return pixels;
  // Read from the root window, so the result is what the screen shows, including other windows
  // lying over the area. An area reaching off the screen makes the request fail and leaves the
  // result empty.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.left,
                            area.top, width, height, AllPlanes, ZPixmap);
  if (!image)
    return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    // Row by row, so a point is at y * width + x. The mask keeps the 24 colour bits.
    for (int column = 0; column < width; ++column)
      pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

uint32_t ProgramOnDisplay::PixelAt(int x, int y) {
  const std::vector<uint32_t> pixel = Pixels(RECT{x, y, x + 1, y + 1});
  // A failed reading gives 0, which is also black.
  return pixel.empty() ? 0 : pixel[0];
}

// Waits until the pixel at |at|, relative to the window, or at its centre has |color|. The place
// is read anew each round because the window may still move. After a time-out the last picture is
// returned all the same, so the caller has to check it.
std::vector<uint32_t> ProgramOnDisplay::Look(XWindowId window,
                                             uint32_t color,
                                             RECT* area,
                                             const POINT* at) {
  std::vector<uint32_t> pixels;
  PollUntil([&] {
    *area = Place(window);
    pixels = Pixels(*area);
    const int width = area->right - area->left;
    const int height = area->bottom - area->top;
    const POINT point = at ? *at : POINT{width / 2, height / 2};
    if (point.x < 0 || point.x >= width || point.y < 0 || point.y >= height)
      return false;
    // For a window 10 wide, the point 3,2 is at index 23.
    const size_t index = static_cast<size_t>(point.y) * width + point.x;
    return index < pixels.size() && pixels[index] == color;
  });
  return pixels;
}

bool ProgramOnDisplay::AwaitNavigationRow(XWindowId window, POINT node) {
  // An icon and a name span this much of a row left of the clicked point;
  // the empty row is one colour, two with the pointer over it.
  constexpr int kRowSpan = 90;
  constexpr int kHalfRow = 8;
  return PollUntil([&] {
    const RECT place = Place(window);
    // With the window at 200,100 and |node| at 100,40, this spans 210 to 300 across and 132 to 148
    // down.
    const RECT row = {place.left + node.x - kRowSpan,
                      place.top + node.y - kHalfRow, place.left + node.x,
                      place.top + node.y + kHalfRow};
    const std::vector<uint32_t> pixels = Pixels(row);
    // More than two colours means something is drawn there. A failed reading gives an empty set,
    // and the wait goes on.
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
  });
}

void ProgramOnDisplay::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XFlush(display_);
}

void ProgramOnDisplay::Button(int button, bool down) {
  XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
  XFlush(display_);
  // Returning only once the display shows the new state keeps a press, its release and any later
  // keys in order.
  AwaitButton(button, down);
}

void ProgramOnDisplay::AwaitButton(int button, bool down) {
  // The window manager takes a press on a window with a grab that holds
  // the pointer's events back until it has handled the press (a click that
  // activates), while keys flow on: keys typed right after a click reached
  // the program before the click did. The button's state on the display
  // changes only once the event got past that hold.
  const unsigned int mask = ButtonMaskOf(button);
  // For a button the pointer state leaves out there is nothing to observe, so the call returns at
  // once.
  if (mask == 0)
    return;
  PollUntil([this, mask, down] {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int state = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x,
                  &root_y, &x, &y, &state);
    return ((state & mask) != 0) == down;
  });
}

void ProgramOnDisplay::Click(int x, int y) {
  MoveTo(x, y);
  Button(1, true);
  Button(1, false);
}

void ProgramOnDisplay::DoubleClick(int x, int y) {
  MoveTo(x, y);
  // The four at once, as a person's quick pair: a wait for each would
  // spread them over the harness's own delays on a loaded machine.
  for (const bool down : {true, false, true, false})
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
  XFlush(display_);
  AwaitButton(1, false);
}

void ProgramOnDisplay::RightClick(int x, int y) {
  MoveTo(x, y);
  Button(3, true);
  Button(3, false);
}

void ProgramOnDisplay::Drag(int from_x, int from_y, int to_x, int to_y) {
  MoveTo(from_x, from_y);
  Button(1, true);
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 100
    // the steps are 8, 16, 25 and so on up to 100.
    MoveTo(from_x + (to_x - from_x) * i / steps,
           from_y + (to_y - from_y) * i / steps);
    // The drag's own loop reads the moves as they come; a pause between
    // them lets it see each one as a person's would be seen.
    usleep(20000);
  }
  usleep(50000);
  Button(1, false);
}

void ProgramOnDisplay::Wheel(int x, int y, bool down) {
  MoveTo(x, y);
  // X reports a wheel notch as a press and release of button 4 (up) or 5 (down).
  Button(down ? 5 : 4, true);
  Button(down ? 5 : 4, false);
}

void ProgramOnDisplay::Chord(const std::vector<unsigned long>& keys) {
  for (unsigned long key : keys) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True,
                      CurrentTime);
  }
  // Released in reverse, so a modifier listed first is held until the other keys are up.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False,
                      CurrentTime);
  }
  XFlush(display_);
}

// Letters and digits are their own keysym names; the punctuation below needs its symbol given by
// hand. A character with no keysym is skipped without a sign, so the typed text can be shorter
// than |text|.
void ProgramOnDisplay::Type(const std::string& text) {
  for (char c : text) {
    const char name[2] = {c, 0};
    KeySym key = XStringToKeysym(name);
    if (c == ' ')
      key = XK_space;
    else if (c == '@')
      key = XK_at;
    else if (c == '.')
      key = XK_period;
    else if (c == '-')
      key = XK_minus;
    else if (c == '_')
      key = XK_underscore;
    if (key == NoSymbol)
      continue;
    // A keycode names only the key, and "a" and "A" share one, so Shift has to be pressed as well.
    // For "@" and "_" this relies on a layout that has them shifted, as the US one does.
    const bool shift = (c >= 'A' && c <= 'Z') || c == '@' || c == '_';
    if (shift)
      Chord({XK_Shift_L, key});
    else
      Chord({key});
  }
}

pid_t ProgramOnDisplay::Spawn(const std::vector<std::string>& args,
                              const std::string& audio) {
  std::vector<std::string> argv = {program_};
  argv.insert(argv.end(), args.begin(), args.end());
  // The program shows web pages (the library's at start): the leak checker
  // passes over the toolkit, as in the tests that show pages, and so no
  // longer sees through thread-local storage, where the UI loop keeps the
  // play events still queued when it ended, and where the loader keeps
  // what it allocates when a module with thread-local data is unloaded;
  // among those tasks the songs a folder scan found while the program
  // ended.
  const char* own = getenv("LSAN_OPTIONS");
  const std::string leaks = ToolkitLeakOptions(
      own ? own : "", leak_folder_.Path("."),
      "leak:PlayEventNotifier::Deliver\nleak:_dl_close_worker\n"
      "leak:LocalMusicPanel::ScanFolder\n");
  // The arguments and environment are put together before the fork, which leaves little for the
  // child to do before Exec.
  ChildLaunch launch(argv);
  launch.SetEnvironment("DISPLAY", xvfb_ ? xvfb_->display() : std::string());
  if (!leaks.empty())
    launch.SetEnvironment("LSAN_OPTIONS", leaks);
  launch.SetEnvironment("QIRVO_AUDIO_OUTPUT", audio);
  // Applied last, so a test's own value wins over the ones set above. An empty value removes the
  // variable.
  for (const auto& entry : environment_) {
    if (entry.second.empty())
      launch.UnsetEnvironment(entry.first);
    else
      launch.SetEnvironment(entry.first, entry.second);
  }
  const struct rlimit limit = {file_size_limit_, file_size_limit_};
  // A start the machine refuses a fork for (no memory to commit for the
  // copy of a sanitized test, or no process slot) says why and ends at once,
  // instead of leaving its test to wait for a window.
  start_error_.clear();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    start_error_ = std::string("not started: fork: ") + strerror(error);
    fprintf(stderr, "program_on_display: %s\n", start_error_.c_str());
  }
  if (pid == 0) {
    // Set in the child, so the limit holds for the program and not for the test; 0 means no limit.
    if (file_size_limit_)
      setrlimit(RLIMIT_FSIZE, &limit);
    if (quiet_) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
    }
    launch.Exec();
  }
  return pid;
}

// Never blocks. A process can be reaped only once, so exited_ remembers the end and later calls
// skip waitpid.
bool ProgramOnDisplay::Ended() {
  // A start that made no process has nothing to wait for.
  if (exited_ || pid_ < 0)
    return true;
  if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
    exited_ = true;
  return exited_;
}

bool HeardSound(const std::string& capture, int loud_samples) {
  FILE* file = fopen(capture.c_str(), "rb");
  if (!file)
    return false;
  std::vector<unsigned char> bytes(1 << 20);
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  int loud = 0;
  // Skips the 44 bytes of a plain WAVE header, then reads 16-bit samples, low byte first: B0 36 is
  // 14000 and counts as loud, as does 00 F0, which is -4096. Only the first mebibyte of the file
  // was read.
  for (size_t i = 44; i + 1 < read; i += 2) {
    const int16_t sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (sample > 4000 || sample < -4000)
      ++loud;
  }
  return loud >= loud_samples;
}

std::string DatabaseIntegrity(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result;
  // Opened for writing so that SQLite can roll back a journal left by a killed program. Without
  // the create flag a missing file is an error and is not made.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      // SQLite answers with the single row "ok" for a sound database; otherwise this is the first
      // problem it found.
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  if (result.empty())
    result = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "");
  // Even a failed open can leave a handle, so the close comes after both outcomes, and after the
  // error text has been copied.
  sqlite3_close(db);
  return result;
}

bool DatabaseExecute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool done = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    // One transaction, so the statements apply together or not at all; |sql| must not begin or
    // commit one itself.
    const std::string whole = "BEGIN;" + sql + ";COMMIT;";
    done =
        sqlite3_exec(db, whole.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!done) {
      fprintf(stderr, "DatabaseExecute: %s\n", sqlite3_errmsg(db));
      // sqlite3_exec stops at the first error with the transaction still open, so it is undone
      // here.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_close(db);
  return done;
}

// Gives the first column of the first row. A failed open, a bad query and an empty result all give
// -1, so a query that can itself yield -1 cannot be told apart from them.
int64_t DatabaseNumber(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace test_support
