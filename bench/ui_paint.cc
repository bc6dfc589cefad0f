// Repainting a full-HD form of 200 controls with text, as a window paints
// its whole tree off-screen (frame pictures as nine-grids, labels through
// the layer's GDI text), against the same labels and fills drawn straight
// with GDI into the same DIB in the same run. The frames are measured flat
// (one colour per cell, as most skins draw them) and textured (every pixel
// different, so each cell is stretched). The goal is under 5 ms a frame on
// one core.
//
// Usage: ui_paint [seconds per measurement] [framework|gdi]
//   (the second argument measures one side only, for profiling)

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kWidth = 1920;
const int kHeight = 1080;
const int kColumns = 20;
const int kRows = 10;

// A labelled panel: a nine-grid frame and one line of text.
class Label : public velk_ui::Container {
 public:
  Label(const velk_ui::Bitmap* frame, std::wstring text)
      : text_(std::move(text)) {
    RECT center = {3, 3, 6, 6};
    SetFrame(frame, &center);
  }

  void Paint(velk_ui::Canvas* canvas) override {
    Container::Paint(canvas);
    RECT line = GetLocalRect();
    velk_ui::DrawTextEx(
        line, text_, L"", canvas,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, 0xFF202020,
        nullptr, 12, 0);
  }

  const std::wstring& label() const { return text_; }

 private:
  std::wstring text_;
};

std::wstring LabelText(int i) {
  static const wchar_t* const kTexts[] = {L"播放列表", L"Song title %d",
                                          L"歌手 - 专辑 %d", L"00:%02d / 04:31",
                                          L"下载中 %d%%"};
  wchar_t text[64];
  swprintf(text, 64, kTexts[i % 5], i % 60);
  return text;
}

double MillisecondsPerFrame(double seconds,
                            const std::function<void()>& frame) {
  frame();  // warm caches
  int frames = 0;
  Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    frame();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed * 1000 / frames;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  if (seconds <= 0)
    seconds = 2.0;
  const std::string only = argc > 2 ? argv[2] : "";
  const bool measure_framework = only != "gdi";
  const bool measure_gdi = only != "framework";

  velk_ui::SkinManager manager;  // the default face and the GDI text path
  velk_ui::SkinManager::SetGlobal(&manager);

  velk_ui::Bitmap frame;
  frame.Allocate(9, 9);
  frame.Erase(0xFFB0B0B0);
  for (int y = 3; y < 6; ++y) {
    for (int x = 3; x < 6; ++x)
      frame.At(x, y) = 0xFFF0F0F0;
  }
  velk_ui::Bitmap textured;
  textured.Allocate(9, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x)
      textured.At(x, y) =
          0xFF000000u | (0x80 + 8 * x) << 16 | (0x80 + 8 * y) << 8 | 0xC0;
  }

  double framework_ms = 0;
  double textured_ms = 0;
  double gdi_ms = 0;
  {
    velk_ui::WindowContainer form;
    RECT bounds = {0, 0, kWidth, kHeight};
    form.SetBounds(&bounds);
    const int cell_w = kWidth / kColumns;
    const int cell_h = kHeight / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      Label* label = new Label(&frame, LabelText(i));
      form.AddChild(label);
      int x = (i % kColumns) * cell_w;
      int y = (i / kColumns) * cell_h;
      RECT cell = {x + 2, y + 2, x + cell_w - 2, y + cell_h - 2};
      label->SetBounds(&cell);
    }
    velk_ui::DIBCanvas canvas(kWidth, kHeight);
    auto repaint = [&] {
      canvas.Save();
      form.PaintWindow(&canvas);
      canvas.Restore();
      canvas.Flush();
    };
    const double framework_seconds = measure_framework ? seconds : 0.001;
    framework_ms = MillisecondsPerFrame(framework_seconds, repaint);
    RECT center = {3, 3, 6, 6};
    for (velk_ui::Control* child : form.children())
      static_cast<Label*>(child)->SetFrame(&textured, &center);
    textured_ms = MillisecondsPerFrame(framework_seconds, repaint);

    // The same picture straight through GDI: fills for the frames and
    // DrawTextW for the labels.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old_bitmap = SelectObject(dc, canvas.dib());
    LOGFONTW font_description = {};
    font_description.lfHeight = -12;
    font_description.lfWeight = FW_NORMAL;
    wcsncpy(font_description.lfFaceName, manager.default_face().c_str(),
            LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&font_description);
    HGDIOBJ old_font = SelectObject(dc, font);
    HBRUSH border = CreateSolidBrush(RGB(0xB0, 0xB0, 0xB0));
    HBRUSH inside = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    RECT screen = {0, 0, kWidth, kHeight};
    HBRUSH clear = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    gdi_ms = MillisecondsPerFrame(measure_gdi ? seconds : 0.001, [&] {
      FillRect(dc, &screen, clear);
      for (velk_ui::Control* child : form.children()) {
        RECT cell = child->GetBounds();
        FillRect(dc, &cell, border);
        RECT middle = {cell.left + 3, cell.top + 3, cell.right - 3,
                       cell.bottom - 3};
        FillRect(dc, &middle, inside);
        const std::wstring& text = static_cast<Label*>(child)->label();
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      GdiFlush();
    });
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(border);
    DeleteObject(inside);
    DeleteDC(dc);
  }
  velk_ui::SkinManager::SetGlobal(nullptr);
  velk_ui::UiShutdown();

  printf("ui_paint: %dx%d, %d controls with text, %.1f s per measurement\n",
         kWidth, kHeight, kColumns * kRows, seconds);
  printf("%-40s %8.2f ms/frame %8.1f frames/s\n", "framework repaint",
         framework_ms, 1000 / framework_ms);
  printf("%-40s %8.2f ms/frame %8.1f frames/s\n",
         "framework repaint, textured frames", textured_ms, 1000 / textured_ms);
  printf("%-40s %8.2f ms/frame %8.1f frames/s\n", "the same drawn with GDI",
         gdi_ms, 1000 / gdi_ms);
  printf(
      "ratio framework / GDI %.2f (textured %.2f); goal under 5 ms a "
      "frame: %s (textured: %s)\n",
      framework_ms / gdi_ms, textured_ms / gdi_ms,
      framework_ms < 5 ? "met" : "not met",
      textured_ms < 5 ? "met" : "not met");
  return 0;
}
