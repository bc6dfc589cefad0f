#include "ui_framework/widgets/tree/row_text.h"

#include <vector>

#include "gtest/gtest.h"
#include "ui_framework/core/drawing/dib_canvas.h"

namespace velk_ui {
namespace {

// A song row's cell (as the lists draw their titles), light on dark.
std::vector<uint32_t> RowTextPixels(const std::wstring& text, bool as_row) {
  DIBCanvas canvas(320, 24);
  canvas.Clear(0xFF1C1F26);
  const RectF cell = {4, 0, 316, 24};
  const UINT format = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (as_row)
    DrawRowText(&canvas, cell, text, format, 0xFFE0E0E0);
  else
    DrawText(&canvas, cell, text, format, 0xFFE0E0E0);
  canvas.Flush();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 320; ++x)
      pixels.push_back(canvas.device().At(x, y));
  }
  return pixels;
}

// A title holding line breaks or tabs (tags may) reads on the row's one
// line, a space where each was, centred as a plain title is.
TEST(RowTextTest, LineBreaksAndTabsShowAsSpacesOnTheRowsOneLine) {
  SetUseFreeTypeText(false);
  const struct {
    const wchar_t* text;
    const wchar_t* shown;
  } kCases[] = {
      {L"Line one\nLine two", L"Line one Line two"},
      {L"Line one\r\nLine two", L"Line one Line two"},
      {L"Line one\rLine two", L"Line one Line two"},
      {L"Tab\tbetween", L"Tab between"},
      {L"\n", L" "},
      {L"No break", L"No break"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RowTextPixels(c.shown, false), RowTextPixels(c.text, true))
        << c.shown;
  }
  // Drawn as it is, the break would take a second line in the row.
  EXPECT_NE(RowTextPixels(L"Line one Line two", false),
            RowTextPixels(L"Line one\nLine two", false));
  SetUseFreeTypeText(true);
  ReleaseTextResources();
}

}  // namespace
}  // namespace velk_ui
