// Scrolling a tree view of 10,000 two-column song rows one page at a time
// at 1000x600, each step repainted as its window paints it (row pictures
// as nine-grids, the cells' texts through the layer's GDI text), against
// the same rows drawn with plain GDI calls (a fill per row, DrawTextW per
// cell) into the same DIB in the same run. The goal is under 2 ms a step.
// Also prints what a row costs in memory.
//
// Usage: tree_view [seconds per measurement]

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/median.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kWidth = 1000;
const int kHeight = 600;
const int kRows = 10000;
const int kRowHeight = 34;
const int kTitleWidth = 600;

std::wstring Title(int i) {
  wchar_t text[64];
  swprintf(text, 64, L"%d. 夏夜的歌 Song title %d", i + 1, i);
  return text;
}

// 97 and 13 share no factor, so a pair of numbers comes back only after 1261 rows.
std::wstring Singer(int i) {
  wchar_t text[64];
  swprintf(text, 64, L"歌手 Singer %d - 专辑 %d", i % 97, i % 13);
  return text;
}

// Wall-clock mean per step. The loop checks the time after a step, so at least one is counted and
// the division is never by zero; the last step's overrun is in both figures. With 0.4 seconds and
// 1.5 ms steps, 267 steps take 400.5 ms, giving 1.5.
double MillisecondsPerStep(double seconds, const std::function<void()>& step) {
  step();  // warm caches
  int steps = 0;
  Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    step();
    ++steps;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed * 1000 / steps;
}

velk_ui::Bitmap Solid(uint32_t color) {
  velk_ui::Bitmap picture;
  picture.Allocate(4, 4);
  picture.Erase(color);
  return picture;
}

// Bytes malloc has handed out from its arenas; blocks it maps separately are not in this figure.
size_t HeapInUse() {
  return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
  // atof gives 0 for text that is no number, which then falls back to 2 seconds like a negative
  // value.
  double seconds = argc > 1 ? atof(argv[1]) : 2.0;
  if (seconds <= 0)
    seconds = 2.0;
  velk_ui::SkinManager manager;  // the default face and the GDI text path
  velk_ui::SkinManager::SetGlobal(&manager);
  // The view is given the addresses of these pictures, so they are declared outside the block that
  // holds it and outlive it.
  const velk_ui::Bitmap normal = Solid(0xFF1C1F26);
  const velk_ui::Bitmap hot = Solid(0xFF2A2F3A);
  const velk_ui::Bitmap selected = Solid(0xFF303747);

  double tree_ms = 0;
  double gdi_ms = 0;
  double bytes_per_row = 0;
  {
    // Declared before the form, so it is destroyed after it: the view is built with a pointer to
    // this factory.
    velk_ui::DefaultExtTreeNodeFactory factory;
    velk_ui::WindowContainer form;
    RECT bounds = {0, 0, kWidth, kHeight};
    form.SetBounds(&bounds);
    velk_ui::ColumnHead head;
    head.InsertColumn(
        -1, kTitleWidth, L"Title", 0, 8,
        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    head.InsertColumn(
        -1, kWidth - kTitleWidth, L"Singer", 0, 8,
        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    auto* view = new velk_ui::ExtTreeView(&factory);
    form.AddChild(view);
    view->SetBounds(&bounds);
    view->SetColumnHead(&head);
    view->SetDefaultRowHeight(kRowHeight);
    view->SetPictures(nullptr, nullptr, &normal, &hot, &selected);
    view->set_font_color(0xFFE6E8EC);

    // Taken after the view and its columns are set up, so the difference covers the rows, their
    // texts and whatever the view allocates for them up to EndUpdate(). A growth of 5,000,000
    // bytes would print as 500 per row.
    const size_t heap_before = HeapInUse();
    view->BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
      velk_ui::ExtTreeNode* row = view->AppendNode(nullptr);
      row->set_column_text(0, Title(i));
      row->set_column_text(1, Singer(i));
    }
    view->EndUpdate();
    bytes_per_row = static_cast<double>(HeapInUse() - heap_before) / kRows;
    // Row 3 is the one gdi_step fills with the selected colour, so both sides show the same
    // selection.
    view->SetNodeSelected(view->roots()[3], true);

    velk_ui::DIBCanvas canvas(kWidth, kHeight);
    // The largest offset that still fills the page: 10,000 rows of 34 px make 340,000 px of
    // content, which gives 339,400.
    const int last = view->GetContentHeight() - kHeight;
    int offset = 0;
    auto tree_step = [&] {
      // Moves one page down and wraps to the top rather than showing a partial last page. With
      // |last| at 339,400 the offsets run 0, 600, up to 339,000; the next, 339,600, is too far and
      // becomes 0.
      offset = offset + kHeight > last ? 0 : offset + kHeight;
      view->SetScrollOffset(offset);
      canvas.Save();
      form.PaintWindow(&canvas);
      canvas.Restore();
      canvas.Flush();
    };

    // The peer: the same visible rows and texts through GDI alone.
    std::vector<std::wstring> titles, singers;
    // Formatted ahead, so that the GDI step times drawing alone; the tree's rows hold their texts
    // already too.
    for (int i = 0; i < kRows; ++i) {
      titles.push_back(Title(i));
      singers.push_back(Singer(i));
    }
    HDC dc = canvas.dc();
    LOGFONTW font_description = {};
    font_description.lfHeight = -12;
    font_description.lfWeight = FW_NORMAL;
    // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so the name stays
    // terminated even when it is cut.
    wcsncpy(font_description.lfFaceName, manager.default_face().c_str(),
            LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&font_description);
    HGDIOBJ old_font = SelectObject(dc, font);
    HBRUSH row_brush = CreateSolidBrush(RGB(0x1C, 0x1F, 0x26));
    HBRUSH selected_brush = CreateSolidBrush(RGB(0x30, 0x37, 0x47));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE6, 0xE8, 0xEC));
    const UINT format =
        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // Each side keeps its own offset under the same wrapping rule. They may stand on different
    // pages at a given moment, since the faster side gets through more steps in a round.
    int gdi_offset = 0;
    auto gdi_step = [&] {
      gdi_offset = gdi_offset + kHeight > last ? 0 : gdi_offset + kHeight;
      // The first row may be partly above the top. At offset 600 it is row 17 with |top| at -22,
      // and the loop ends at row 36, whose |top| is 624, so 19 rows are drawn.
      const int first = gdi_offset / kRowHeight;
      for (int i = first; i < kRows; ++i) {
        const int top = i * kRowHeight - gdi_offset;
        if (top >= kHeight)
          break;
        RECT row = {0, top, kWidth, top + kRowHeight};
        FillRect(dc, &row, i == 3 ? selected_brush : row_brush);
        // The text is inset 8 px at both ends of its column: titles span 8 to 592, singers 608 to
        // 992.
        RECT title = {8, top, kTitleWidth - 8, top + kRowHeight};
        DrawTextW(dc, titles[i].c_str(), static_cast<int>(titles[i].size()),
                  &title, format);
        RECT singer = {kTitleWidth + 8, top, kWidth - 8, top + kRowHeight};
        DrawTextW(dc, singers[i].c_str(), static_cast<int>(singers[i].size()),
                  &singer, format);
      }
      // GDI may batch its calls; flushing inside the step charges the drawing to the step that
      // asked for it.
      GdiFlush();
    };

    // The sides take turns (the machine's load changes while it runs).
    const int kRounds = 5;
    // Each side gets a fifth of |seconds| per round, 0.4 s by default. The median keeps one
    // disturbed round from moving the result: 1.4, 1.5, 1.5, 1.6 and 4.0 give 1.5.
    std::vector<double> tree_times, gdi_times;
    for (int round = 0; round < kRounds; ++round) {
      tree_times.push_back(MillisecondsPerStep(seconds / kRounds, tree_step));
      gdi_times.push_back(MillisecondsPerStep(seconds / kRounds, gdi_step));
    }
    tree_ms = bench::Median(tree_times);
    gdi_ms = bench::Median(gdi_times);
    // The font has to leave the DC before it is deleted. The brushes were only passed to FillRect,
    // never selected, so they need no such step.
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteObject(row_brush);
    DeleteObject(selected_brush);
    // |head| was declared after |form| and is destroyed first, so the view has to let go of it
    // while both exist.
    view->SetColumnHead(nullptr);
  }
  // Comes after the block, so the view and the canvas are gone before the global manager is
  // cleared, and before |manager| itself ends with main().
  velk_ui::SkinManager::SetGlobal(nullptr);
  velk_ui::UiShutdown();

  printf(
      "tree_view: %d rows of two columns, %dx%d, rows %d px, "
      "%.1f s per measurement, medians of 5 rounds\n",
      kRows, kWidth, kHeight, kRowHeight, seconds);
  printf("%-40s %8.3f ms/step\n", "tree view page scroll + repaint", tree_ms);
  printf("%-40s %8.3f ms/step\n", "the same rows with plain GDI text", gdi_ms);
  // The goal is judged on the tree's time alone; the ratio is only reported.
  printf("ratio tree view / GDI %.2f; goal under 2 ms a step: %s\n",
         tree_ms / gdi_ms, tree_ms < 2 ? "met" : "not met");
  printf("memory per row %.0f bytes (%d rows)\n", bytes_per_row, kRows);
  return 0;
}
