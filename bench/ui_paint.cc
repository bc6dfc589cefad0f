// Repainting a full-HD form of 200 controls with text, as a window paints
// its whole tree off-screen (frame pictures as nine-grids, labels through
// the layer's GDI text), against the same labels and fills drawn straight
// with GDI into the same DIB in the same run. The frames are measured flat
// (one colour per cell, as most skins draw them) and textured (every pixel
// different, so each cell is stretched). The goal is under 5 ms a frame on
// one core; frames are timed by the painting thread's CPU time.
//
// The widgets case repaints the widget gallery of the program's skin
// (every widget in each of its looks) on a full-HD window, against GDI
// filling the same rectangles and drawing the same texts; its goal is
// under 3 ms a frame.
//
// Usage: ui_paint [seconds per measurement] [framework|gdi]
//   (the second argument measures one side only, for profiling)

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <wchar.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppControl/preview/preview_form.h"
#include "base/at_exit.h"
#include "platform/gdi.h"
#include "support/median.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/label/label.h"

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

double ThreadSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// The painting thread's CPU time per frame, over |seconds| of the clock:
// both sides paint on this thread alone, and on a loaded machine the
// clock's time also counts the slices other processes took (one run in
// five then swapped the sides' order).
double MillisecondsPerFrame(double seconds,
                            const std::function<void()>& frame) {
  frame();  // warm caches
  int frames = 0;
  Clock::time_point start = Clock::now();
  const double cpu_start = ThreadSeconds();
  do {
    frame();
    ++frames;
  } while (std::chrono::duration<double>(Clock::now() - start).count() <
           seconds);
  return (ThreadSeconds() - cpu_start) * 1000 / frames;
}

// Every control of |container|'s tree, in painting order.
void CollectControls(velk_ui::Container* container,
                     std::vector<velk_ui::Control*>* controls) {
  for (velk_ui::Control* child : container->children()) {
    controls->push_back(child);
    if (velk_ui::Container* inner = child->AsContainer())
      CollectControls(inner, controls);
  }
}

struct GalleryTimes {
  double framework_ms = 0;
  double gdi_ms = 0;
  int controls = 0;
};

// The gallery repainted at full HD, and the same rectangles and texts drawn
// with GDI. False without the skin package.
bool MeasureGallery(double seconds,
                    bool measure_framework,
                    bool measure_gdi,
                    GalleryTimes* times) {
  velk_ui::SkinManager manager;
  velk_ui::SkinManager::SetGlobal(&manager);
  bool measured = false;
  {
    base::AtExitManager at_exit;  // the application's bitmap list
    manager.Load(L"" QIRVO_SKIN_PACKAGE);
    manager.ApplyRootAttributes();
    std::unique_ptr<PreviewForm> form = PreviewForm::Build("WidgetGallery");
    if (form && form->CreateAndShow(false)) {
      RECT bounds = {0, 0, kWidth, kHeight};
      form->SetBounds(&bounds);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
      velk_ui::DIBCanvas canvas(kWidth, kHeight);
      times->framework_ms =
          MillisecondsPerFrame(measure_framework ? seconds : 0.001, [&] {
            canvas.Save();
            form->PaintWindow(&canvas);
            canvas.Restore();
            canvas.Flush();
          });

      // Each control's rectangle in the window and its text, if any.
      std::vector<velk_ui::Control*> controls;
      CollectControls(form.get(), &controls);
      times->controls = static_cast<int>(controls.size());
      std::vector<std::pair<RECT, std::wstring>> cells;
      for (velk_ui::Control* control : controls) {
        POINT origin = {0, 0};
        control->ClientToScreen(&origin);
        const RECT window = form->GetBounds();
        const int x = origin.x - window.left;
        const int y = origin.y - window.top;
        RECT cell = {x, y, x + control->GetWidth(), y + control->GetHeight()};
        auto* label = dynamic_cast<velk_ui::Label*>(control);
        cells.emplace_back(cell, label ? label->GetText() : control->text());
      }
      // The canvas's own DC: its DIB can be selected into one DC only.
      HDC dc = canvas.dc();
      LOGFONTW font_description = {};
      font_description.lfHeight = -14;
      font_description.lfWeight = FW_NORMAL;
      wcsncpy(font_description.lfFaceName, manager.default_face().c_str(),
              LF_FACESIZE - 1);
      HFONT font = CreateFontIndirectW(&font_description);
      HGDIOBJ old_font = SelectObject(dc, font);
      HBRUSH back = CreateSolidBrush(RGB(0x15, 0x17, 0x1C));
      HBRUSH face = CreateSolidBrush(RGB(0x24, 0x28, 0x33));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0xE6, 0xE8, 0xEC));
      RECT screen = {0, 0, kWidth, kHeight};
      times->gdi_ms = MillisecondsPerFrame(measure_gdi ? seconds : 0.001, [&] {
        FillRect(dc, &screen, back);
        for (const auto& cell : cells) {
          FillRect(dc, &cell.first, face);
          if (cell.second.empty())
            continue;
          RECT box = cell.first;
          DrawTextW(dc, cell.second.c_str(),
                    static_cast<int>(cell.second.size()), &box,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        GdiFlush();
      });
      SelectObject(dc, old_font);
      DeleteObject(font);
      DeleteObject(back);
      DeleteObject(face);
      measured = true;
    }
  }
  velk_ui::SkinManager::SetGlobal(nullptr);
  return measured;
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
    RECT center = {3, 3, 6, 6};
    auto with_frames = [&](const velk_ui::Bitmap* picture) {
      for (velk_ui::Control* child : form.children())
        static_cast<Label*>(child)->SetFrame(picture, &center);
    };

    // The same picture straight through GDI: fills for the frames and
    // DrawTextW for the labels.
    HDC dc = canvas.dc();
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
    auto gdi_frame = [&] {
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
    };

    // The sides take turns for a few rounds (the machine's load changes
    // while it runs); the medians are compared.
    const int kRounds = 5;
    const double round_seconds = seconds / kRounds;
    std::vector<double> flat_times, textured_times, gdi_times;
    for (int round = 0; round < kRounds; ++round) {
      with_frames(&frame);
      flat_times.push_back(MillisecondsPerFrame(
          measure_framework ? round_seconds : 0.001, repaint));
      with_frames(&textured);
      textured_times.push_back(MillisecondsPerFrame(
          measure_framework ? round_seconds : 0.001, repaint));
      gdi_times.push_back(
          MillisecondsPerFrame(measure_gdi ? round_seconds : 0.001, gdi_frame));
    }
    framework_ms = bench::Median(flat_times);
    textured_ms = bench::Median(textured_times);
    gdi_ms = bench::Median(gdi_times);
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteObject(border);
    DeleteObject(inside);
  }
  velk_ui::SkinManager::SetGlobal(nullptr);

  GalleryTimes gallery;
  const bool gallery_measured =
      MeasureGallery(seconds, measure_framework, measure_gdi, &gallery);
  velk_ui::UiShutdown();

  printf(
      "ui_paint: %dx%d, %d controls with text, %.1f s per measurement, "
      "medians of 5 rounds\n",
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
  if (!gallery_measured) {
    printf("widgets: no skin package at %s\n", QIRVO_SKIN_PACKAGE);
    return 1;
  }
  printf("%-40s %8.2f ms/frame %8.1f frames/s\n", "widget gallery repaint",
         gallery.framework_ms, 1000 / gallery.framework_ms);
  printf("%-40s %8.2f ms/frame %8.1f frames/s\n",
         "its rectangles and texts with GDI", gallery.gdi_ms,
         1000 / gallery.gdi_ms);
  printf(
      "widgets: %d controls at %dx%d, ratio framework / GDI %.2f; goal "
      "under 3 ms a frame: %s\n",
      gallery.controls, kWidth, kHeight, gallery.framework_ms / gallery.gdi_ms,
      gallery.framework_ms < 3 ? "met" : "not met");
  return 0;
}
