// Typing into the layer's text services against the layer's GDI text
// alone, in one run, on the headless screen:
// - the services: characters typed one by one (WM_CHAR) into a multi-line,
//   word-wrapped 300 x 200 box of mixed Chinese and Latin text, as an edit
//   box hosts it (its event mask, transparent back), each keystroke
//   followed by a draw of the box into a 32-bit DIB (filled with 0xFF
//   bytes first, as the edit box does);
// - the peer: the same characters, each added to the line being typed,
//   that line measured (GetTextExtentExPointW, wrapped to the box's width)
//   and drawn (ExtTextOutW) into the same kind of DIB.
// Reports the mean, median, 99th percentile and worst time per keystroke
// and the ratio of the means (the goal: under 1 ms a keystroke).
//
// Usage: text_services [characters typed, 10000 by default]

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/text_services.h"
#include "support/text_host.h"

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kWidth = 300;
constexpr int kHeight = 200;
// What the edit box asks of its text services.
constexpr LPARAM kEditBoxEvents = 0x06FB001B;
const wchar_t kTyped[] =
    L"今天播放的歌曲 Now playing: 夏夜 by 林默, next up 远方 and "
    L"Lyrics 歌词同步显示 karaoke mode 卡拉OK模式 ";

struct Times {
  std::vector<double> micros;
  double Mean() const {
    double sum = 0;
    for (double t : micros)
      sum += t;
    return micros.empty() ? 0 : sum / micros.size();
  }
  double Percentile(double p) {
    if (micros.empty())
      return 0;
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    size_t at = static_cast<size_t>(p * (sorted.size() - 1));
    return sorted[at];
  }
};

// Times |step| once per character.
Times TimeKeystrokes(int characters, const std::function<void(wchar_t)>& step) {
  Times times;
  times.micros.reserve(characters);
  const size_t pattern = wcslen(kTyped);
  for (int i = 0; i < characters; ++i) {
    wchar_t c = kTyped[i % pattern];
    Clock::time_point start = Clock::now();
    step(c);
    times.micros.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start)
            .count());
  }
  return times;
}

class Dib {
 public:
  Dib() {
    BITMAPINFO info = {};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
    bitmap_ =
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Dib() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  void Clear() { memset(bits_, 0xFF, kWidth * kHeight * 4); }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

Times TypeIntoServices(int characters, int* lines) {
  test_support::TextHost host(RECT{0, 0, kWidth, kHeight},
                              TXTBIT_MULTILINE | TXTBIT_WORDWRAP |
                                  TXTBIT_HIDESELECTION | TXTBIT_DISABLEDRAG);
  host.keep_notices = false;
  host.char_format.yHeight = 180;
  if (!host.Start()) {
    fprintf(stderr, "text services did not start\n");
    exit(1);
  }
  host.Send(EM_SETEVENTMASK, 0, kEditBoxEvents);
  host.Focus();
  Dib dib;
  RECT bounds = {0, 0, kWidth, kHeight};
  Times times = TimeKeystrokes(characters, [&](wchar_t c) {
    host.Send(WM_CHAR, static_cast<WPARAM>(c), 1);
    dib.Clear();
    host.services()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dib.dc(),
                            nullptr, &bounds, nullptr, nullptr, nullptr, 0,
                            TXTVIEW_ACTIVE);
  });
  if (static_cast<int>(host.Text().size()) != characters) {
    fprintf(stderr, "typed %d characters, the services hold %zu\n", characters,
            host.Text().size());
    exit(1);
  }
  *lines = host.bar_max >= 0 ? (host.bar_max + 1) : 1;
  return times;
}

Times TypeWithGdiAlone(int characters) {
  Dib dib;
  LOGFONTW logfont = {};
  logfont.lfHeight = -12;
  wcscpy(logfont.lfFaceName, L"微软雅黑");
  HFONT font = CreateFontIndirectW(&logfont);
  HGDIOBJ previous = SelectObject(dib.dc(), font);
  SetBkMode(dib.dc(), TRANSPARENT);
  SetTextColor(dib.dc(), RGB(0, 0, 0));
  std::wstring line;
  std::vector<INT> ends;
  Times times = TimeKeystrokes(characters, [&](wchar_t c) {
    line.push_back(c);
    ends.resize(line.size());
    INT fit = 0;
    SIZE size = {};
    GetTextExtentExPointW(dib.dc(), line.data(), static_cast<int>(line.size()),
                          kWidth - 1, &fit, ends.data(), &size);
    if (fit < static_cast<INT>(line.size()))
      line.erase(0, static_cast<size_t>(fit));
    dib.Clear();
    ExtTextOutW(dib.dc(), 0, 0, 0, nullptr, line.data(),
                static_cast<UINT>(line.size()), nullptr);
  });
  SelectObject(dib.dc(), previous);
  DeleteObject(font);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  // The headless screen: no window shows up on a display, and the numbers
  // do not depend on one.
  unsetenv("DISPLAY");
  int characters = argc > 1 ? atoi(argv[1]) : 10000;
  if (characters <= 0)
    characters = 10000;
  int content_height = 0;
  Times services = TypeIntoServices(characters, &content_height);
  Times peer = TypeWithGdiAlone(characters);
  printf(
      "%d characters typed into a %dx%d multi-line box (content %d px "
      "high)\n",
      characters, kWidth, kHeight, content_height);
  printf("%-34s %9s %9s %9s %9s\n", "per keystroke (us)", "mean", "median",
         "p99", "worst");
  printf("%-34s %9.1f %9.1f %9.1f %9.1f\n", "text services: type + draw",
         services.Mean(), services.Percentile(0.5), services.Percentile(0.99),
         services.Percentile(1.0));
  printf("%-34s %9.1f %9.1f %9.1f %9.1f\n", "GDI alone: measure + draw line",
         peer.Mean(), peer.Percentile(0.5), peer.Percentile(0.99),
         peer.Percentile(1.0));
  printf(
      "ratio of means (services / GDI alone) %.2f; goal: mean under 1000 "
      "us: %s\n",
      peer.Mean() > 0 ? services.Mean() / peer.Mean() : 0.0,
      services.Mean() < 1000 ? "met" : "missed");
  return 0;
}
