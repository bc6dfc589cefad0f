// Fonts and text on the installed fonts: extents against painted ink,
// wrapping and ellipses, CJK coverage, styles, alpha, enumeration.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wchar.h>

#include <set>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/shell.h"

namespace platform {
namespace gdi {
namespace {

class ScopedFont {
 public:
  ScopedFont(HDC dc,
             const wchar_t* face,
             int height,
             LONG weight = FW_NORMAL,
             BYTE italic = 0,
             BYTE charset = DEFAULT_CHARSET)
      : dc_(dc) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = charset;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectW(&lf);
    previous_ = SelectObject(dc, font_);
  }
  ~ScopedFont() {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

// The smallest rectangle holding every pixel that differs from |background|.
RECT InkBox(const TestDib& dib, uint32_t background) {
  RECT box = {dib.width(), dib.height(), -1, -1};
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x) {
      if (dib.At(x, y) == background)
        continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

std::vector<uint32_t> Pixels(const TestDib& dib) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x)
      pixels.push_back(dib.At(x, y));
  }
  return pixels;
}

// The pixels of one string drawn alone at (2, 2).
std::vector<uint32_t> Render(const wchar_t* face,
                             const wchar_t* text,
                             int height = -20,
                             LONG weight = FW_NORMAL,
                             BYTE italic = 0) {
  TestDib dib(200, 40);
  dib.Fill(0xFFFFFFFF);
  ScopedFont font(dib.dc(), face, height, weight, italic);
  SetBkMode(dib.dc(), TRANSPARENT);
  TextOutW(dib.dc(), 2, 2, text, static_cast<int>(wcslen(text)));
  return Pixels(dib);
}

TEST(TextTest, ExtentAgreesWithWhatDrawTextPaints) {
  const wchar_t* faces[] = {L"Tahoma", L"微软雅黑", L"宋体", L"Segoe UI"};
  const wchar_t* texts[] = {L"Hello, Wg", L"歌词 Lyrics 中文"};
  for (const wchar_t* face : faces) {
    for (const wchar_t* text : texts) {
      TestDib dib(400, 80);
      dib.Fill(0xFFFFFFFF);
      ScopedFont font(dib.dc(), face, -16);
      SIZE extent = {};
      int length = static_cast<int>(wcslen(text));
      ASSERT_TRUE(GetTextExtentPoint32W(dib.dc(), text, length, &extent));
      EXPECT_GT(extent.cx, 0);
      EXPECT_GE(extent.cy, 16);
      RECT calc = {10, 10, 10, 10};
      int height = DrawTextW(dib.dc(), text, -1, &calc,
                             DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      EXPECT_EQ(extent.cy, height);
      EXPECT_EQ(10 + extent.cx, calc.right) << face;
      EXPECT_EQ(10 + extent.cy, calc.bottom) << face;
      SetBkMode(dib.dc(), TRANSPARENT);
      RECT draw = {10, 10, 390, 70};
      DrawTextW(dib.dc(), text, length, &draw, DT_SINGLELINE | DT_NOPREFIX);
      RECT ink = InkBox(dib, 0xFFFFFFFF);
      EXPECT_GE(ink.left, calc.left) << face << " " << text;
      EXPECT_GE(ink.top, calc.top) << face << " " << text;
      EXPECT_LE(ink.right, calc.right) << face << " " << text;
      EXPECT_LE(ink.bottom, calc.bottom) << face << " " << text;
      // Not a sliver: the ink spans most of the measured width.
      EXPECT_GT(ink.right - ink.left, extent.cx * 3 / 4) << face;
    }
  }
}

TEST(TextTest, PartialExtentsAndFitAgreeWithPrefixExtents) {
  TestDib dib(10, 10);
  ScopedFont font(dib.dc(), L"微软雅黑", -16);
  const std::wstring text = L"Wi 歌词x";
  const int length = static_cast<int>(text.size());
  std::vector<INT> dx(text.size());
  SIZE whole = {};
  INT fit = -1;
  ASSERT_TRUE(GetTextExtentExPointW(dib.dc(), text.c_str(), length, 0, &fit,
                                    dx.data(), &whole));
  EXPECT_EQ(0, fit);  // Not even the first character fits in 0 pixels.
  for (int i = 0; i < length; ++i) {
    SIZE prefix = {};
    GetTextExtentPoint32W(dib.dc(), text.c_str(), i + 1, &prefix);
    EXPECT_EQ(prefix.cx, dx[i]) << i;
    // A limit exactly at a character's end fits it, one pixel less not.
    ASSERT_TRUE(GetTextExtentExPointW(dib.dc(), text.c_str(), length, dx[i],
                                      &fit, nullptr, &whole));
    EXPECT_EQ(i + 1, fit);
    ASSERT_TRUE(GetTextExtentExPointW(dib.dc(), text.c_str(), length, dx[i] - 1,
                                      &fit, nullptr, &whole));
    EXPECT_LE(fit, i);
  }
  EXPECT_EQ(dx.back(), whole.cx);
  EXPECT_FALSE(
      GetTextExtentExPointW(dib.dc(), nullptr, 2, 10, &fit, nullptr, &whole));
}

TEST(TextTest, CalcRectWrapsAtWordsAndKeepsLongWordsWhole) {
  TestDib dib(10, 10);
  ScopedFont font(dib.dc(), L"Tahoma", -14);
  SIZE two_words, one_word, line;
  GetTextExtentPoint32W(dib.dc(), L"one two", 7, &two_words);
  GetTextExtentPoint32W(dib.dc(), L"three", 5, &one_word);
  RECT r = {0, 0, two_words.cx + 2, 0};
  int height = DrawTextW(dib.dc(), L"one two three four", -1, &r,
                         DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // "one two" / "three four": two lines, as wide as the wider one.
  GetTextExtentPoint32W(dib.dc(), L"three four", 10, &line);
  int lines = line.cx <= two_words.cx + 2 ? 2 : 3;
  EXPECT_EQ(lines * two_words.cy, height);
  EXPECT_EQ(height, r.bottom);
  EXPECT_LE(r.right, two_words.cx + 2);
  // A word wider than the box widens it.
  RECT narrow = {0, 0, one_word.cx / 2, 0};
  DrawTextW(dib.dc(), L"three", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(one_word.cx, narrow.right);
  EXPECT_EQ(one_word.cy, narrow.bottom);
}

TEST(TextTest, EllipsisCutsFitTheBox) {
  TestDib dib(300, 40);
  ScopedFont font(dib.dc(), L"Segoe UI", -14);
  SIZE full;
  const wchar_t kTitle[] = L"A very long song title that does not fit";
  GetTextExtentPoint32W(dib.dc(), kTitle, static_cast<int>(wcslen(kTitle)),
                        &full);
  for (UINT ellipsis : {DT_END_ELLIPSIS, DT_PATH_ELLIPSIS, DT_WORD_ELLIPSIS}) {
    wchar_t buffer[64] = {};
    wcscpy(buffer, kTitle);
    RECT r = {0, 0, full.cx / 2, 20};
    DrawTextW(dib.dc(), buffer, -1, &r,
              DT_SINGLELINE | DT_NOPREFIX | DT_MODIFYSTRING | ellipsis);
    std::wstring shown = buffer;
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(L"...", shown.substr(shown.size() - 3)) << ellipsis;
    SIZE cut;
    GetTextExtentPoint32W(dib.dc(), buffer, static_cast<int>(shown.size()),
                          &cut);
    EXPECT_LE(cut.cx, full.cx / 2) << ellipsis;
    if (ellipsis == DT_END_ELLIPSIS) {
      // The longest start that fits: one more character would not.
      std::wstring longer = std::wstring(kTitle, shown.size() - 3 + 1) + L"...";
      SIZE more;
      GetTextExtentPoint32W(dib.dc(), longer.c_str(),
                            static_cast<int>(longer.size()), &more);
      EXPECT_GT(more.cx, full.cx / 2);
    }
  }
  // A path keeps its file name.
  wchar_t path[64] = L"/home/listener/Music/albums/2019/track01.mp3";
  SIZE name;
  GetTextExtentPoint32W(dib.dc(), L".../track01.mp3", 15, &name);
  RECT r = {0, 0, name.cx + 20, 20};
  DrawTextW(dib.dc(), path, -1, &r,
            DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING);
  std::wstring shown = path;
  EXPECT_NE(std::wstring::npos, shown.find(L".../track01.mp3")) << shown;
}

TEST(TextTest, ChineseAndMixedLinesHaveEveryGlyph) {
  // A character no face has draws as the fallback glyph; every character
  // here must draw as itself, in Latin and Chinese faces alike.
  const wchar_t kChars[] = L"中文歌词播放器音乐Ab我的收藏";
  for (const wchar_t* face : {L"微软雅黑", L"宋体", L"Tahoma", L"Segoe UI"}) {
    std::vector<uint32_t> missing = Render(face, L"?");
    std::vector<uint32_t> blank = Render(face, L" ");
    for (const wchar_t* c = kChars; *c; ++c) {
      wchar_t one[2] = {*c, 0};
      std::vector<uint32_t> drawn = Render(face, one);
      EXPECT_NE(blank, drawn) << face << " draws nothing for U+" << std::hex
                              << static_cast<unsigned>(*c);
      EXPECT_NE(missing, drawn)
          << face << " lacks U+" << std::hex << static_cast<unsigned>(*c);
    }
  }
}

// Control characters in a line draw nothing and take no room, whether
// the line is Latin only or shaped (Hebrew in it): a title holding a tab or
// U+0001 reads as its letters, not with the missing glyph between them.
TEST(TextTest, ControlCharactersDrawNothingAndTakeNoRoom) {
  const struct {
    const wchar_t* text;
    const wchar_t* same_as;
  } kCases[] = {
      {L"Ab\x01"
       L"cd",
       L"Abcd"},
      {L"Ab\tcd", L"Abcd"},
      {L"Ab\x07"
       L"cd",
       L"Abcd"},
      {L"Ab\x7F"
       L"cd",
       L"Abcd"},
      {L"Ab\x85"
       L"cd",
       L"Abcd"},
      {L"\x1B"
       L"歌词",
       L"歌词"},
      {L"\u05E9\x01\u05DC", L"\u05E9\u05DC"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Render(L"Tahoma", c.same_as), Render(L"Tahoma", c.text))
        << "U+" << std::hex << static_cast<unsigned>(c.text[2]);
    TestDib dib(10, 10);
    ScopedFont font(dib.dc(), L"Tahoma", -16);
    SIZE drawn = {}, plain = {};
    GetTextExtentPoint32W(dib.dc(), c.text, static_cast<int>(wcslen(c.text)),
                          &drawn);
    GetTextExtentPoint32W(dib.dc(), c.same_as,
                          static_cast<int>(wcslen(c.same_as)), &plain);
    EXPECT_EQ(plain.cx, drawn.cx);
  }
  // Asked for, a tab still becomes room.
  TestDib dib(10, 10);
  ScopedFont font(dib.dc(), L"Tahoma", -16);
  RECT tabbed = {0, 0, 0, 0}, plain = {0, 0, 0, 0};
  DrawTextW(dib.dc(), L"Ab\tcd", -1, &tabbed,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  DrawTextW(dib.dc(), L"Abcd", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(tabbed.right, plain.right);
}

// A title or a lyric line with emoji: each draws as itself from the emoji
// font (not the missing glyph, not nothing), in a title's DrawTextW and in
// a lyric's ExtTextOutW placed by GetTextExtentExPointW's advances; the
// emoji presentation selector takes no room of its own.
TEST(TextTest, EmojiDrawAsThemselvesInTitlesAndLyrics) {
  const wchar_t* kEmoji[] = {L"\U0001F600", L"\U0001F3B5", L"\u2764",
                             L"\U0001F44D", L"\u266B"};
  for (const wchar_t* face : {L"微软雅黑", L"Tahoma"}) {
    const std::vector<uint32_t> missing = Render(face, L"?");
    const std::vector<uint32_t> blank = Render(face, L" ");
    for (const wchar_t* emoji : kEmoji) {
      SCOPED_TRACE(testing::Message()
                   << "U+" << std::hex << static_cast<unsigned>(emoji[0]));
      const std::vector<uint32_t> drawn = Render(face, emoji);
      EXPECT_NE(blank, drawn) << "nothing drawn";
      EXPECT_NE(missing, drawn) << "drawn as the missing glyph";
      const std::wstring selected = std::wstring(emoji) + L"\uFE0F";
      EXPECT_EQ(drawn, Render(face, selected.c_str()));
    }
  }
  // A title in a row and a lyric line: the same pixels either way.
  const std::wstring line = L"Song \U0001F3B5 \u6B4C \U0001F600!";
  TestDib title(300, 40), lyric(300, 40);
  for (TestDib* dib : {&title, &lyric})
    dib->Fill(0xFFFFFFFF);
  ScopedFont title_font(title.dc(), L"微软雅黑", -20);
  ScopedFont lyric_font(lyric.dc(), L"微软雅黑", -20);
  SetBkMode(title.dc(), TRANSPARENT);
  SetBkMode(lyric.dc(), TRANSPARENT);
  RECT row = {2, 2, 298, 38};
  DrawTextW(title.dc(), line.c_str(), static_cast<int>(line.size()), &row,
            DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  const int length = static_cast<int>(line.size());
  std::vector<INT> ends(line.size()), dx(line.size());
  SIZE whole = {};
  ASSERT_TRUE(GetTextExtentExPointW(lyric.dc(), line.c_str(), length, 0,
                                    nullptr, ends.data(), &whole));
  for (int i = 0; i < length; ++i)
    dx[i] = ends[i] - (i ? ends[i - 1] : 0);
  ExtTextOutW(lyric.dc(), 2, 2, 0, nullptr, line.c_str(), length, dx.data());
  EXPECT_EQ(Pixels(title), Pixels(lyric));
  // Every character's advance is its own: the emoji are not zero-width.
  for (int i = 0; i < length; ++i)
    EXPECT_GT(dx[i], 0) << i;
  EXPECT_LT(whole.cx, 296);
}

TEST(TextTest, BoldAndItalicDifferFromRegular) {
  for (const wchar_t* face : {L"Tahoma", L"微软雅黑"}) {
    const wchar_t* text = L"Style 样式";
    std::vector<uint32_t> regular = Render(face, text);
    std::vector<uint32_t> bold = Render(face, text, -20, FW_BOLD);
    std::vector<uint32_t> italic = Render(face, text, -20, FW_NORMAL, 1);
    EXPECT_NE(regular, bold) << face;
    EXPECT_NE(regular, italic) << face;
    auto ink = [](const std::vector<uint32_t>& pixels) {
      int dark = 0;
      for (uint32_t p : pixels)
        dark += (p & 0xFF) < 0x80;
      return dark;
    };
    EXPECT_GT(ink(bold), ink(regular) * 11 / 10) << face;
  }
}

TEST(TextTest, UnderlineAndExtTextOutOptions) {
  // Underline: ink in rows below the plain text's ink.
  TestDib plain(100, 30), underlined(100, 30);
  for (TestDib* dib : {&plain, &underlined}) {
    dib->Fill(0xFFFFFFFF);
    LOGFONTW lf = {};
    lf.lfHeight = -16;
    lf.lfUnderline = dib == &underlined;
    wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dib->dc(), font);
    SetBkMode(dib->dc(), TRANSPARENT);
    TextOutW(dib->dc(), 2, 2, L"ace", 3);
    SelectObject(dib->dc(), old);
    DeleteObject(font);
  }
  EXPECT_GT(InkBox(underlined, 0xFFFFFFFF).bottom,
            InkBox(plain, 0xFFFFFFFF).bottom);

  // ETO_OPAQUE fills the rectangle, ETO_CLIPPED keeps ink inside it, and
  // the advances given move each character.
  TestDib dib(100, 30);
  dib.Fill(0xFFFFFFFF);
  ScopedFont font(dib.dc(), L"Tahoma", -16);
  SetBkColor(dib.dc(), RGB(0, 0, 0xFF));
  SetBkMode(dib.dc(), TRANSPARENT);
  RECT box = {0, 0, 12, 30};
  const INT advances[] = {40, 40};
  ASSERT_TRUE(ExtTextOutW(dib.dc(), 2, 2, ETO_OPAQUE | ETO_CLIPPED, &box, L"WW",
                          2, advances));
  EXPECT_EQ(0x000000FFu, dib.At(11, 29));  // filled, untouched by ink
  EXPECT_EQ(0xFFFFFFFFu, dib.At(12, 10));
  RECT ink = InkBox(dib, 0xFFFFFFFF);
  EXPECT_LE(ink.right, 12);
  // Unclipped, the second W starts 40 pixels after the first.
  TestDib spaced(100, 30);
  spaced.Fill(0xFFFFFFFF);
  ScopedFont spaced_font(spaced.dc(), L"Tahoma", -16);
  SetBkMode(spaced.dc(), TRANSPARENT);
  ExtTextOutW(spaced.dc(), 2, 2, 0, nullptr, L"WW", 2, advances);
  RECT both = InkBox(spaced, 0xFFFFFFFF);
  SIZE one;
  GetTextExtentPoint32W(spaced.dc(), L"W", 1, &one);
  EXPECT_GE(both.right, 2 + 40 + one.cx - 2);
}

TEST(TextTest, TextLeavesAlphaAsGdiDoes) {
  TestDib dib(120, 30);
  dib.Fill(0xFF336699);
  ScopedFont font(dib.dc(), L"Tahoma", -16);
  SetTextColor(dib.dc(), RGB(0xFF, 0, 0));
  SetBkMode(dib.dc(), TRANSPARENT);
  RECT r = {0, 0, 120, 30};
  DrawTextW(dib.dc(), L"Wg", -1, &r, DT_SINGLELINE);
  int touched = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      uint32_t p = dib.At(x, y);
      if (p == 0xFF336699)
        continue;
      ++touched;
      // Colour written, alpha byte 0 wherever ink landed.
      EXPECT_EQ(0u, p >> 24) << x << "," << y;
    }
  }
  EXPECT_GT(touched, 20);
  // An opaque background fills the text's cell with the background colour.
  dib.Fill(0xFF336699);
  SetBkMode(dib.dc(), OPAQUE);
  SetBkColor(dib.dc(), RGB(0, 0xFF, 0));
  TextOutW(dib.dc(), 0, 0, L"i", 1);
  EXPECT_EQ(0x0000FF00u, dib.At(0, 0));
  EXPECT_EQ(0xFF336699u, dib.At(119, 29));
}

TEST(TextTest, SizesFollowLogfontHeight) {
  TestDib dib(10, 10);
  TEXTMETRICW small = {}, large = {}, cell = {};
  {
    ScopedFont font(dib.dc(), L"Tahoma", -12);
    GetTextMetricsW(dib.dc(), &small);
  }
  {
    ScopedFont font(dib.dc(), L"Tahoma", -24);
    GetTextMetricsW(dib.dc(), &large);
  }
  {
    // A positive height is the cell height.
    ScopedFont font(dib.dc(), L"Tahoma", 30);
    GetTextMetricsW(dib.dc(), &cell);
  }
  EXPECT_GE(small.tmHeight, 12);
  EXPECT_NEAR(large.tmHeight, 2 * small.tmHeight, 2);
  EXPECT_EQ(small.tmHeight, small.tmAscent + small.tmDescent);
  EXPECT_EQ(30, cell.tmHeight);
  wchar_t name[LF_FACESIZE];
  ScopedFont font(dib.dc(), L"微软雅黑", -12, FW_NORMAL, 0, GB2312_CHARSET);
  EXPECT_GT(GetTextFaceW(dib.dc(), LF_FACESIZE, name), 0);
  EXPECT_STREQ(L"微软雅黑", name);
}

// Fonts made alike share what draws them: the next alike font draws the
// same pixels after the first went and after more distinct fonts than are
// kept came and went, and a font that differs only in weight is its own.
TEST(TextTest, FontsMadeAlikeDrawAlikeWhateverCameBetween) {
  const std::vector<uint32_t> first = Render(L"Tahoma", L"Qirvo 播放");
  for (int size = 6; size < 6 + 100; ++size)
    Render(L"Tahoma", L"x", -size);
  EXPECT_EQ(first, Render(L"Tahoma", L"Qirvo 播放"));
  EXPECT_NE(first, Render(L"Tahoma", L"Qirvo 播放", -20, FW_BOLD));
}

int CALLBACK CollectFamily(const LOGFONTW* font,
                           const TEXTMETRICW*,
                           DWORD type,
                           LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  EXPECT_EQ(static_cast<DWORD>(TRUETYPE_FONTTYPE), type);
  EXPECT_NE(L'@', full->elfFullName[0]);
  names->push_back(font->lfFaceName);
  return 1;
}

int CALLBACK StopAtFirst(const LOGFONTW*,
                         const TEXTMETRICW*,
                         DWORD,
                         LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return 0;
}

TEST(TextTest, EnumerationListsInstalledAndPlatformNames) {
  HDC screen = GetDC(nullptr);
  LOGFONTW query = {};
  query.lfCharSet = GB2312_CHARSET;
  std::vector<std::wstring> chinese;
  EXPECT_NE(0, EnumFontFamiliesExW(screen, &query, CollectFamily,
                                   reinterpret_cast<LPARAM>(&chinese), 0));
  std::set<std::wstring> chinese_set(chinese.begin(), chinese.end());
  EXPECT_EQ(chinese.size(), chinese_set.size()) << "one call per family";
  EXPECT_TRUE(chinese_set.count(L"微软雅黑"));
  EXPECT_FALSE(chinese_set.count(L"DejaVu Sans"));

  query.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::wstring> all;
  EnumFontFamiliesExW(screen, &query, CollectFamily,
                      reinterpret_cast<LPARAM>(&all), 0);
  EXPECT_GT(all.size(), chinese.size());
  // A named family: one call per style.
  wcscpy(query.lfFaceName, L"DejaVu Sans");
  std::vector<std::wstring> styles;
  EnumFontFamiliesExW(screen, &query, CollectFamily,
                      reinterpret_cast<LPARAM>(&styles), 0);
  EXPECT_GE(styles.size(), 2u);
  // The procedure's 0 ends the enumeration.
  int calls = 0;
  query.lfFaceName[0] = 0;
  EXPECT_EQ(0, EnumFontFamiliesExW(screen, &query, StopAtFirst,
                                   reinterpret_cast<LPARAM>(&calls), 0));
  EXPECT_EQ(1, calls);
  ReleaseDC(nullptr, screen);
}

TEST(TextTest, WindowsFontsFolderLinksThePlatformsFontFiles) {
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<UINT>(MAX_PATH));
  for (const char* name :
       {"msyh.ttc", "simsun.ttc", "simhei.ttf", "segoeui.ttc", "tahoma.ttf"}) {
    std::string path = std::string(windows) + "/fonts/" + name;
    struct stat info;
    EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
    EXPECT_GT(info.st_size, 10000) << path;
  }
}

}  // namespace
}  // namespace gdi
}  // namespace platform
