// How text services show their text: wrapped lines (Latin at spaces,
// Chinese between ideographs), a single line scrolled to its caret, the
// vertical scroll bar, and drawing with GDI text (colour written, alpha as
// GDI leaves it, the selection, the password character).

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/richedit/richedit_test_util.h"

namespace platform {
namespace richedit {
namespace {

using gdi::TestDib;
using test_support::TextHost;

constexpr DWORD kViewWrapped = TXTBIT_MULTILINE | TXTBIT_WORDWRAP;
constexpr RECT kTall = {100, 100, 300, 400};  // 200 x 300

TEST(TextViewTest, LatinWrapsAtSpacesAsLateAsTheWidthAllows) {
  auto host = StartHost(kViewWrapped, kTall);
  const std::wstring text =
      L"The quick brown fox jumps over the lazy dog and keeps running "
      L"through the field";
  host->SetText(text);
  std::vector<LONG> starts = LineStarts(host->document());
  ASSERT_GE(starts.size(), 3u);
  starts.push_back(static_cast<LONG>(text.size()));
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    std::wstring line = text.substr(starts[i], starts[i + 1] - starts[i]);
    if (i > 0) {
      EXPECT_EQ(L' ', text[starts[i] - 1]) << i;
    }
    std::wstring ink = line.substr(0, line.find_last_not_of(L' ') + 1);
    EXPECT_LT(TextWidth(ink), 200) << i;
    if (i + 2 < starts.size()) {
      // The next word would not have fitted.
      std::wstring next = text.substr(starts[i + 1]);
      next = next.substr(0, next.find(L' '));
      EXPECT_GE(TextWidth(line + next), 199) << i;
    }
  }
}

TEST(TextViewTest, ChineseWrapsBetweenIdeographsButNotBeforeACommma) {
  const std::wstring poem = L"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少";
  const int per_line = 199 / TextWidth(L"春");
  ASSERT_GT(per_line, 2);
  auto host = StartHost(kViewWrapped, kTall);
  host->SetText(poem + poem);
  std::vector<LONG> starts = LineStarts(host->document());
  for (size_t i = 0; i < starts.size(); ++i)
    EXPECT_EQ(static_cast<LONG>(i) * per_line, starts[i]) << i;
  // A full-width comma may not start a line: the ideograph before it moves
  // down with it.
  std::wstring with_comma = poem;
  with_comma.insert(per_line, L"，");
  host->SetText(with_comma);
  starts = LineStarts(host->document());
  ASSERT_GE(starts.size(), 2u);
  EXPECT_EQ(per_line - 1, starts[1]);
}

TEST(TextViewTest, OneLineScrollsToKeepTheCaretInView) {
  auto host = StartHost(0, RECT{100, 100, 160, 124});
  host->Focus();
  Type(L"The quick brown fox");
  POINT scroll = {};
  host->Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  EXPECT_GT(scroll.x, 0);
  EXPECT_EQ(0, scroll.y);
  EXPECT_GE(host->caret.left, 0);
  EXPECT_LE(host->caret.right, 60);
  EXPECT_TRUE(host->caret_shown);
  LONG max = 0, page = 0;
  BOOL enabled = FALSE;
  host->services()->TxGetHScroll(nullptr, &max, nullptr, &page, &enabled);
  EXPECT_EQ(60, page);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(TextWidth(L"The quick brown fox") + 1, max + 1);
  Press({VK_HOME});
  host->Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  EXPECT_EQ(0, scroll.x);
  EXPECT_EQ(0, host->caret.left);
  // Deleting the text scrolls back what no longer exists.
  Press({VK_END});
  Press({VK_CONTROL, 'A'});
  Press({VK_DELETE});
  host->Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  EXPECT_EQ(0, scroll.x);
}

TEST(TextViewTest, ManyLinesShowAVerticalScrollBar) {
  auto host = StartHost(kViewWrapped, RECT{100, 100, 300, 200});
  const int line = LineHeight();
  std::wstring text;
  for (int i = 1; i <= 20; ++i)
    text += (i > 1 ? L"\r" : L"") + std::wstring(L"line ") + std::to_wstring(i);
  host->SetText(text);
  EXPECT_TRUE(host->bar_shown);
  EXPECT_EQ(20 * line - 1, host->bar_max);
  EXPECT_EQ(100, host->bar_page);
  EXPECT_EQ(0, host->bar_pos);
  host->Focus();
  Press({VK_CONTROL, VK_END});
  EXPECT_EQ(20 * line - 100, host->bar_pos);
  EXPECT_EQ(100 - line, host->caret.top);  // The last line, at the bottom.
  POINT to = {0, 7};
  host->Send(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&to));
  POINT at = {};
  host->Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
  EXPECT_EQ(7, at.y);
  EXPECT_EQ(7, host->bar_pos);
  EXPECT_FALSE(host->caret_shown);  // The caret's line is out of view.
  LONG pos = 0, page = 0;
  host->services()->TxGetVScroll(nullptr, nullptr, &pos, &page, nullptr);
  EXPECT_EQ(7, pos);
  EXPECT_EQ(100, page);
  host->SetText(L"short");
  EXPECT_FALSE(host->bar_shown);
}

TEST(TextViewTest, TypingKeepsTheCaretInViewWhileTheBarComesAndGoes) {
  const int line = LineHeight();
  // Eight lines of ideographs: when the bar takes its room each line holds
  // one less, so the caret's line moves down as the bar appears.
  auto host = StartHost(kViewWrapped, RECT{100, 100, 220, 100 + 8 * line});
  host->Focus();
  const std::wstring words = L"换行的词语测试文字 and words ";
  for (int i = 0; i < 160; ++i) {
    host->Chars(std::wstring(1, words[i % words.size()]));
    ASSERT_TRUE(host->caret_shown) << i;
    ASSERT_GE(host->caret.top, 0) << i;
    ASSERT_LE(host->caret.bottom, 8 * line) << i;
    // The bar's room is left to the bar.
    if (host->bar_shown) {
      ASSERT_LE(host->caret.right, 120 - host->scroll_bar_width) << i;
    }
  }
  EXPECT_TRUE(host->bar_shown);
  Press({VK_CONTROL, 'A'});
  Press({VK_DELETE});
  EXPECT_FALSE(host->bar_shown);
  EXPECT_EQ(0, host->caret.top);
}

// Draws the services into a DIB of the host's client size whose bytes are
// all 0xFF, as an edit box does before it recovers transparency.
std::unique_ptr<TestDib> Drawn(TextHost* host, int width, int height) {
  auto dib = std::make_unique<TestDib>(width, height);
  dib->Fill(0xFFFFFFFF);
  RECT bounds = {0, 0, width, height};
  EXPECT_EQ(S_OK, host->services()->TxDraw(
                      DVASPECT_CONTENT, 0, nullptr, nullptr, dib->dc(), nullptr,
                      &bounds, nullptr, nullptr, nullptr, 0, TXTVIEW_ACTIVE));
  return dib;
}

void BlackText(TextHost* host) {
  host->char_format.crTextColor = 0xFF000000;
}

void WhiteText(TextHost* host) {
  host->char_format.crTextColor = 0xFFFFFFFF;
}

// Each colour channel within a quarter of the range.
bool Near(uint32_t pixel, uint32_t color) {
  for (int shift = 0; shift < 24; shift += 8) {
    int a = (pixel >> shift) & 0xFF, b = (color >> shift) & 0xFF;
    if (a - b > 0x40 || b - a > 0x40)
      return false;
  }
  return true;
}

TEST(TextViewTest, DrawingWritesColourAndLeavesAlphaAsGdiDoes) {
  const struct {
    const char* name;
    void (*prepare)(TextHost*);
    uint32_t ink;  // what a glyph's core pixels come close to
  } cases[] = {{"black", &BlackText, 0x00000000},
               {"white_stays_visible", &WhiteText, 0x00FFFFFF}};
  const int text_width = TextWidth(L"Hg 歌词");
  for (const auto& c : cases) {
    auto host = StartHost(0, kBox, c.prepare);
    host->SetText(L"Hg 歌词");
    std::unique_ptr<TestDib> dib = Drawn(host.get(), 200, 24);
    int touched = 0, full = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 200; ++x) {
        uint32_t pixel = dib->At(x, y);
        if (pixel == 0xFFFFFFFF)
          continue;
        ++touched;
        EXPECT_EQ(0u, pixel >> 24) << c.name << " at " << x << "," << y;
        EXPECT_LT(x, text_width) << c.name;
        full += Near(pixel, c.ink);
      }
    }
    EXPECT_GT(touched, 20) << c.name;
    EXPECT_GT(full, 10) << c.name;
  }
}

int PixelsOfColor(const TestDib& dib, COLORREF color) {
  uint32_t wanted =
      (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  int count = 0;
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x)
      count += (dib.At(x, y) & 0xFFFFFF) == wanted;
  }
  return count;
}

TEST(TextViewTest, TheSelectionShowsWhileFocusedUnlessKeptVisible) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (DWORD bits : {DWORD{TXTBIT_HIDESELECTION}, DWORD{0}}) {
    auto host = StartHost(bits);
    host->SetText(L"select me");
    host->Focus();
    Press({VK_CONTROL, 'A'});
    std::unique_ptr<TestDib> dib = Drawn(host.get(), 200, 24);
    int band = PixelsOfColor(*dib, highlight);
    EXPECT_GT(band, TextWidth(L"select me") * LineHeight() / 2) << bits;
    SetFocus(nullptr);
    TextHost::Pump();
    dib = Drawn(host.get(), 200, 24);
    EXPECT_EQ((bits & TXTBIT_HIDESELECTION) ? 0 : band,
              PixelsOfColor(*dib, highlight));
  }
}

TEST(TextViewTest, APasswordShowsOneDotPerCharacter) {
  auto password = StartHost(TXTBIT_USEPASSWORD);
  password->Focus();
  Type(L"s3cret");
  EXPECT_EQ(L"s3cret", password->Text());
  auto dots = StartHost(0);
  dots->SetText(std::wstring(6, 0x25CF));
  std::unique_ptr<TestDib> shown = Drawn(password.get(), 200, 24);
  std::unique_ptr<TestDib> expected = Drawn(dots.get(), 200, 24);
  int differing = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 200; ++x)
      differing += shown->At(x, y) != expected->At(x, y);
  }
  EXPECT_EQ(0, differing);
  EXPECT_EQ(TextWidth(std::wstring(6, 0x25CF)), password->caret.left);
  // Word keys see one word.
  Press({VK_CONTROL, VK_LEFT});
  EXPECT_EQ(0, password->Selection().cpMin);
}

}  // namespace
}  // namespace richedit
}  // namespace platform
