// How fast the program starts, on an Xvfb of its own with a window manager:
//   - exec of `Qirvo` to its main window mapped, against a minimal client of
//     the same window layer (this program with --peer-window: one window
//     class, one window, shown) exec to its window mapped;
//   - exec of `Qirvo --open FILE` to the first loud sample in its capture
//     output, against kestrel_play (the player core alone, the same output)
//     exec to its first loud sample.
// Every start is a fresh process with a fresh home; runs interleave the
// four, and the figures are medians. Build without sanitizers (Release) for
// meaningful figures.
//
//   program_start [--runs N]

#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/user.h"
#include "support/temp_folder.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const wchar_t kPeerClass[] = L"program_start_peer";
const char kPeerInstance[] = "program_start_peer";
const char kProgramInstance[] = "qirvo_wnd_main";
// Past this a start counts as failed.
const double kGiveUpMs = 30000;

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string OwnFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return "./";
  self[length] = 0;
  std::string path(self);
  return path.substr(0, path.rfind('/') + 1);
}

// The peer: one window of the layer, shown, and its messages until killed.
int RunPeerWindow() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.lpszClassName = kPeerClass;
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, kPeerClass, L"peer", WS_POPUP, 100, 100,
                                1000, 680, nullptr, nullptr, nullptr, nullptr);
  if (!window)
    return 1;
  ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  return 0;
}

// Ten seconds of a 440 Hz tone, 16-bit stereo at 44.1 kHz: still playing
// when the first sound is looked for.
bool WriteTone(const std::string& path) {
  const uint32_t rate = 44100, frames = rate * 10, data_size = frames * 4;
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

// Whether the capture holds a loud sample past its header.
bool HeardSound(const std::string& capture) {
  FILE* file = fopen(capture.c_str(), "rb");
  if (!file)
    return false;
  std::vector<unsigned char> bytes(1 << 16);
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  for (size_t i = 44; i + 1 < read; i += 2) {
    const int16_t sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (sample > 4000 || sample < -4000)
      return true;
  }
  return false;
}

bool HasViewableWindow(Display* display, Window parent, const char* instance) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XClassHint hint = {};
    if (XGetClassHint(display, children[i], &hint)) {
      XWindowAttributes attributes;
      found = std::string(hint.res_name) == instance &&
              XGetWindowAttributes(display, children[i], &attributes) &&
              attributes.map_state == IsViewable;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (!found)
      found = HasViewableWindow(display, children[i], instance);
  }
  if (children)
    XFree(children);
  return found;
}

class Bench {
 public:
  bool Start(std::string* why) {
    xvfb_ = test_support::Xvfb::Start(1280, 800, why);
    if (!xvfb_ || !xvfb_->StartWindowManager(why))
      return false;
    display_ = XOpenDisplay(xvfb_->display().c_str());
    if (!display_) {
      *why = "cannot open " + xvfb_->display();
      return false;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    tone_ = folder_.Path("tone.wav");
    return WriteTone(tone_);
  }
  ~Bench() {
    if (display_)
      XCloseDisplay(display_);
  }

  // Exec of |argv| to |done|, in ms; -1 when it never came.
  double Measure(const std::vector<std::string>& argv,
                 const std::string& audio,
                 const std::function<bool()>& done) {
    const std::string home = folder_.Path("home" + std::to_string(next_++));
    mkdir(home.c_str(), 0700);
    const double start = NowMs();
    const pid_t pid = Spawn(argv, home, audio);
    double elapsed = -1;
    while (NowMs() - start < kGiveUpMs) {
      if (done()) {
        elapsed = NowMs() - start;
        break;
      }
      // A player that ended already may still have got there.
      if (waitpid(pid, nullptr, WNOHANG) == pid)
        return done() ? NowMs() - start : -1;
      usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return elapsed;
  }

  double ProgramWindow() {
    return Measure({OwnFolder() + "Qirvo"}, "null",
                   [this] { return Mapped(kProgramInstance); });
  }
  double PeerWindow() {
    return Measure({OwnFolder() + "program_start", "--peer-window"}, "null",
                   [this] { return Mapped(kPeerInstance); });
  }
  double ProgramSound() {
    const std::string capture = folder_.Path("capture" + std::to_string(next_));
    return Measure({OwnFolder() + "Qirvo", "--open", tone_}, "wav:" + capture,
                   [capture] { return HeardSound(capture); });
  }
  double PeerSound() {
    const std::string capture = folder_.Path("capture" + std::to_string(next_));
    return Measure({OwnFolder() + "kestrel_play", tone_}, "wav:" + capture,
                   [capture] { return HeardSound(capture); });
  }

 private:
  bool Mapped(const char* instance) {
    return HasViewableWindow(display_, DefaultRootWindow(display_), instance);
  }

  pid_t Spawn(const std::vector<std::string>& args,
              const std::string& home,
              const std::string& audio) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
      setenv("QIRVO_AUDIO_OUTPUT", audio.c_str(), 1);
      // No desktop bus: nothing of the machine's session is touched.
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<std::string> copy = args;
      std::vector<char*> pointers;
      for (std::string& arg : copy)
        pointers.push_back(&arg[0]);
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    return pid;
  }

  test_support::TempFolder folder_;
  std::unique_ptr<test_support::Xvfb> xvfb_;
  Display* display_ = nullptr;
  std::string tone_;
  int next_ = 0;
};

double Median(std::vector<double> values) {
  if (values.empty())
    return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* what,
            const char* ours,
            const std::vector<double>& program,
            const char* peer_name,
            const std::vector<double>& peer) {
  const double a = Median(program), b = Median(peer);
  printf("%-22s %-8s %8.1f ms   %-22s %8.1f ms   ratio %.2f\n", what, ours, a,
         peer_name, b, b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--peer-window"))
      return RunPeerWindow();
    if (!strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
  }
  Bench bench;
  std::string why;
  if (!bench.Start(&why)) {
    fprintf(stderr, "program_start: %s\n", why.c_str());
    return 1;
  }
  const char* const kNames[] = {"Qirvo window", "layer window client",
                                "Qirvo sound", "kestrel_play sound"};
  std::vector<double> figures[4];
  int failed[4] = {};
  for (int run = 0; run < runs; ++run) {
    const double measured[] = {bench.ProgramWindow(), bench.PeerWindow(),
                               bench.ProgramSound(), bench.PeerSound()};
    for (int i = 0; i < 4; ++i) {
      if (measured[i] < 0)
        ++failed[i];
      else
        figures[i].push_back(measured[i]);
    }
  }
  printf("program_start: %d runs, medians, exec to...\n", runs);
  Report("window mapped", "Qirvo", figures[0], "layer window client",
         figures[1]);
  Report("first sound (--open)", "Qirvo", figures[2], "kestrel_play",
         figures[3]);
  bool any_failed = false;
  for (int i = 0; i < 4; ++i) {
    if (failed[i]) {
      printf("%s: %d of %d starts never got there (left out)\n", kNames[i],
             failed[i], runs);
      any_failed = true;
    }
  }
  return any_failed ? 1 : 0;
}
