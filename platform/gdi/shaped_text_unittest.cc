// Text that joins, combines or runs right to left, on the installed fonts:
// drawn as a reader expects, and measured as it is drawn.

#include <gtest/gtest.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"

namespace platform {
namespace gdi {
namespace {

constexpr uint32_t kPaper = 0xFFFFFFFF;

class ShapedTextFont {
 public:
  ShapedTextFont(HDC dc, int height) : dc_(dc) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    wcscpy(lf.lfFaceName, L"Tahoma");
    font_ = CreateFontIndirectW(&lf);
    previous_ = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
  }
  ~ShapedTextFont() {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

int ExtentOf(HDC dc, const std::wstring& text) {
  SIZE size = {};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(),
                                    static_cast<int>(text.size()), &size));
  return size.cx;
}

std::vector<uint32_t> PixelsOf(const TestDib& dib) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x)
      pixels.push_back(dib.At(x, y));
  }
  return pixels;
}

// The pixels of |pieces| drawn one after another from x = 4, each at the
// pen the ones before it left.
std::vector<uint32_t> DrawPieces(const std::vector<std::wstring>& pieces) {
  TestDib dib(400, 48);
  dib.Fill(kPaper);
  ShapedTextFont font(dib.dc(), -24);
  int x = 4;
  for (const std::wstring& piece : pieces) {
    TextOutW(dib.dc(), x, 8, piece.data(), static_cast<int>(piece.size()));
    x += ExtentOf(dib.dc(), piece);
  }
  return PixelsOf(dib);
}

// Columns between the ink's first and last column that hold no ink.
int GapColumns(const TestDib& dib) {
  std::vector<bool> inked(dib.width());
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x)
      inked[x] = inked[x] || dib.At(x, y) != kPaper;
  }
  int first = -1, last = -1, gaps = 0;
  for (int x = 0; x < dib.width(); ++x) {
    if (inked[x]) {
      first = first < 0 ? x : first;
      last = x;
    }
  }
  for (int x = first; x >= 0 && x <= last; ++x)
    gaps += inked[x] ? 0 : 1;
  return gaps;
}

TEST(ShapedTextTest, ArabicLettersJoinIntoOneStroke) {
  struct {
    const wchar_t* text;
    bool joined;
  } cases[] = {
      {L"\x0628\x0628\x0628\x0628", true},  // four behs: one connected word
      {L"\x0644\x064A\x0644", true},        // lam, yeh, lam
      // Non-joiners between the letters keep them apart, as unshaped
      // text (each letter in its isolated form) was drawn.
      {L"\x0628\x200C\x0628\x200C\x0628\x200C\x0628", false},
  };
  for (const auto& c : cases) {
    TestDib dib(200, 48);
    dib.Fill(kPaper);
    ShapedTextFont font(dib.dc(), -24);
    TextOutW(dib.dc(), 10, 8, c.text, static_cast<int>(wcslen(c.text)));
    if (c.joined)
      EXPECT_EQ(0, GapColumns(dib)) << c.text;
    else
      EXPECT_GT(GapColumns(dib), 2) << c.text;
  }
  // The joined word is the font's initial, medial and final forms, right
  // to left: the same pixels as the presentation forms given outright.
  EXPECT_EQ(DrawPieces({L"\x0628\x0628\x0628"}),
            DrawPieces({L"\xFE91\xFE92\xFE90"}));
}

TEST(ShapedTextTest, ARightToLeftRunReadsRightToLeftInsideALeftToRightLine) {
  // Hebrew inside a Latin line: the Latin keeps its place, the Hebrew
  // letters appear last letter first.
  EXPECT_EQ(DrawPieces({L"ab \x05D0\x05D1\x05D2 cd"}),
            DrawPieces({L"ab ", L"\x05D2", L"\x05D1", L"\x05D0", L" cd"}));
  // A line that starts right to left is laid out right to left: the Latin
  // word after the Hebrew one stands to its left.
  EXPECT_EQ(DrawPieces({L"\x05E9\x05D9\x05E8 Live"}),
            DrawPieces({L"Live", L" ", L"\x05E9\x05D9\x05E8"}));
}

TEST(ShapedTextTest, MeasuringAgreesWithDrawing) {
  const wchar_t* texts[] = {
      (L"\x0645\x0631\x062D\x0628\x0627 \x0628\x0627\x0644\x0639\x0627\x0644"
       L"\x0645"),  // Arabic, one string
      L"\x05E9\x05B8\x05C1\x05DC\x05D5\x05B9\x05DD (2024)",  // pointed Hebrew
      L"Song 1: \x0623\x063A\x0646\x064A\x0629 (Live) \x6674\x5929 \x03A9",
      L"e\x0301 n\x0303 a\x0308\x0301 \x0644\x0627",  // marks, lam-alef
      L"x\x200D\x202Ey\x202C\x2066z\x2069\xFE0F",     // controls
  };
  for (const wchar_t* text : texts) {
    TestDib dib(500, 48);
    dib.Fill(kPaper);
    ShapedTextFont font(dib.dc(), -20);
    const int length = static_cast<int>(wcslen(text));
    std::vector<INT> ends(length);
    SIZE whole = {};
    INT fit = 0;
    ASSERT_TRUE(GetTextExtentExPointW(dib.dc(), text, length, whole.cx, &fit,
                                      ends.data(), &whole));
    EXPECT_GT(whole.cx, 0) << text;
    EXPECT_EQ(whole.cx, ends.back()) << text;
    RECT calc = {10, 10, 10, 10};
    DrawTextW(dib.dc(), text, length, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(10 + whole.cx, calc.right) << text;
    // The ink lies inside the measured box.
    TextOutW(dib.dc(), 10, 10, text, length);
    int left = dib.width(), right = -1;
    for (int y = 0; y < dib.height(); ++y) {
      for (int x = 0; x < dib.width(); ++x) {
        if (dib.At(x, y) != kPaper) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
      }
    }
    EXPECT_GE(left, 10 - 1) << text;
    EXPECT_LE(right, 10 + whole.cx + 1) << text;
    EXPECT_GT(right - left, whole.cx * 3 / 4) << text;
    // Drawn again with the measured advances (as the edit box draws), the
    // text lands on the same pixels.
    std::vector<uint32_t> plain = PixelsOf(dib);
    dib.Fill(kPaper);
    std::vector<INT> advances(length);
    for (int i = 0; i < length; ++i)
      advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    ExtTextOutW(dib.dc(), 10, 10, 0, nullptr, text, length, advances.data());
    EXPECT_EQ(plain, PixelsOf(dib)) << text;
  }
}

TEST(ShapedTextTest, ControlsAreInvisibleAndBrokenCharactersDrawSafely) {
  TestDib dib(400, 48);
  ShapedTextFont font(dib.dc(), -20);
  // Joiners and direction marks take no room.
  EXPECT_EQ(ExtentOf(dib.dc(), L"ab"), ExtentOf(dib.dc(),
                                                L"a\x200D\x200E"
                                                L"b"));
  // Halves of surrogate pairs, values past Unicode and negative ones, among
  // letters that are shaped: measured and drawn without harm.
  const std::wstring broken = {
      0x0628, 0xD800, 0x0628, 0x110000, static_cast<wchar_t>(-1),
      0xDFFF, 0x05D0};
  EXPECT_GT(ExtentOf(dib.dc(), broken), 0);
  dib.Fill(kPaper);
  EXPECT_TRUE(
      TextOutW(dib.dc(), 4, 8, broken.data(), static_cast<int>(broken.size())));
  RECT box = {0, 0, 60, 40};
  EXPECT_GT(DrawTextW(dib.dc(), broken.data(), static_cast<int>(broken.size()),
                      &box, DT_END_ELLIPSIS | DT_SINGLELINE),
            0);
}

}  // namespace
}  // namespace gdi
}  // namespace platform
