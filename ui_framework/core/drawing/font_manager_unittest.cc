/*
 * Exercises FontManager from face lookup down to single pixels. The manager keeps the selected
 * font and colour between calls, so the tests that measure or draw select a font first. Those that
 * draw paint into a small Bitmap and read it back, while the blending and trimming tests call
 * static functions on hand-made glyph records. Most text checks compare the manager's own
 * measurements with each other, as exact widths depend on the fonts.
 */
#include "ui_framework/core/drawing/font_manager.h"

#include "base/at_exit.h"
#include "gtest/gtest.h"
#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {
namespace {

// The manager is destroyed by the at-exit manager each test makes, so every
// test starts from a new one.
class FontManagerTest : public testing::Test {
 protected:
  // Selects the main face at 16 pixels, upright, neither bold nor underlined. The selection is
  // shared state: a later SelectFont through the same pointer replaces it.
  FontManager* Manager() {
    FontManager* manager = FontManager::Instance();
    manager->SelectFont(16, false, L"微软雅黑", false, false);
    return manager;
  }

  ScopedUiClock clock_{1000};
  // Declared after clock_ and so destroyed before it: the manager is torn down while the test
  // clock still stands.
  base::AtExitManager at_exit_;
};

TEST_F(FontManagerTest, OpensTheFaceTable) {
  FontManager* manager = Manager();
  ASSERT_TRUE(manager->initialized());
  EXPECT_EQ(manager, FontManager::Instance());
  EXPECT_EQ(72, manager->resolution());  // 96 dpi x 3 / 4
  FontManager::FaceEntry* main = manager->FindFace(L"微软雅黑");
  ASSERT_NE(nullptr, main);
  EXPECT_NE(nullptr, main->face);
  EXPECT_EQ(main, manager->current_face());
  for (const wchar_t* face : {L"Gulim", L"Meiryo", L"SegoeUI", L"SimSun-ExtB"})
    EXPECT_NE(nullptr, manager->FindFace(face)) << face;
  // An unknown face falls back on the main one.
  manager->SelectFont(16, false, L"NoSuchFace", false, false);
  EXPECT_EQ(main, manager->current_face());
}

TEST_F(FontManagerTest, MeasuresSpacesTabsAndGlyphs) {
  FontManager* manager = Manager();
  SIZE size;
  int ascender;
  ASSERT_TRUE(manager->MeasureText(L"    ", &size, &ascender));
  // The space width comes from the face's widest advance by integer division, so an advance of 21
  // would give 5. A tab counts as two such spaces.
  int space = manager->current_face()->space_width;
  EXPECT_GT(space, 0);
  EXPECT_EQ(space, manager->current_face()->max_advance / 4);
  EXPECT_EQ(4 * space, size.cx);
  ASSERT_TRUE(manager->MeasureText(L"\t", &size, &ascender));
  EXPECT_EQ(2 * space, size.cx);

  SIZE word;
  ASSERT_TRUE(manager->MeasureText(L"Qirvo中文", &word, &ascender));
  EXPECT_GT(word.cx, 40);
  EXPECT_EQ(manager->current_face()->line_height, word.cy);
  EXPECT_GT(ascender, 8);
  // Empty text is reported as false, not as a zero size.
  EXPECT_FALSE(manager->MeasureText(L"", &size, &ascender));
}

TEST_F(FontManagerTest, CharactersNoFaceHasAreDrawnAsAQuestionMark) {
  FontManager* manager = Manager();
  FontManager::FaceEntry* from = nullptr;
  auto question = manager->FindGlyph(L'?', &from);
  ASSERT_NE(nullptr, question);
  // wchar_t has 32 bits here, so a code point above 0xFFFF survives the cast. The fallback must
  // return the very record of the question mark, not a copy.
  auto missing = manager->FindGlyph(static_cast<wchar_t>(0x10FFFD), &from);
  EXPECT_EQ(question, missing);
  EXPECT_EQ(manager->current_face(), from);
  // The same glyph comes from the cache the second time.
  EXPECT_EQ(manager->FindGlyph(L'A', &from), manager->FindGlyph(L'A', &from));
}

TEST_F(FontManagerTest, EllipsesCutRunsThatDoNotFit) {
  FontManager* manager = Manager();
  Bitmap device;
  device.Allocate(300, 40);
  Canvas canvas(device);
  RECT narrow = {0, 0, 60, 30};
  RECT wide = {0, 0, 300, 30};
  const std::wstring text = L"abcdefghijklmnopqrstuvwxyz";

  // DT_MODIFYSTRING writes the shortened text back into the string, so each case starts from a
  // fresh copy.
  std::wstring end = text;
  ASSERT_TRUE(manager->DrawText(narrow, &canvas, &end,
                                DT_END_ELLIPSIS | DT_MODIFYSTRING));
  // Stops the test before size() - 2 could wrap around, and shows that some letters were kept
  // besides the two dots.
  ASSERT_GT(end.size(), 2u);
  EXPECT_EQ(L"..", end.substr(end.size() - 2));
  EXPECT_EQ(text.substr(0, end.size() - 2), end.substr(0, end.size() - 2));

  std::wstring path = text;
  ASSERT_TRUE(manager->DrawText(narrow, &canvas, &path,
                                DT_PATH_ELLIPSIS | DT_MODIFYSTRING));
  size_t dots = path.find(L"...");
  ASSERT_NE(std::wstring::npos, dots);
  EXPECT_EQ(text.substr(0, dots), path.substr(0, dots));
  // The path form keeps both ends: for "abc...xyz", dots is 3 and the tail starts at 6, to be
  // matched with the last three letters of the alphabet.
  std::wstring tail = path.substr(dots + 3);
  EXPECT_FALSE(tail.empty());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // Runs that fit stay whole.
  std::wstring fits = L"abc";
  manager->DrawText(wide, &canvas, &fits, DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(L"abc", fits);
}

TEST_F(FontManagerTest, DrawsInsideTheClipWithUnderline) {
  FontManager* manager = FontManager::Instance();
  manager->SelectFont(20, false, L"微软雅黑", false, true);
  manager->set_color(0xFF0000FF);
  Bitmap device;
  device.Allocate(120, 40);
  Canvas canvas(device);
  // The clip is set after the translation, so it covers columns 10 to 49 and rows 5 to 34 of the
  // device. The text rectangle is 200 wide, which leaves the cutting to the clip.
  canvas.Translate(10, 5);
  RECT clip = {0, 0, 40, 30};
  canvas.ClipRect(clip);
  std::wstring text = L"HHHHHHHH";
  RECT rect = {0, 0, 200, 30};
  ASSERT_TRUE(manager->DrawText(rect, &canvas, &text, 0));
  bool inked = false;
  int underline_row = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (!device.At(x, y))
        continue;
      inked = true;
      EXPECT_GE(x, 10);
      EXPECT_LT(x, 50);
      EXPECT_GE(y, 5);
      EXPECT_LT(y, 35);
    }
    // The underline: a full row of the colour across the clip.
    bool full = true;
    // The letters leave gaps between them, so a row wholly in the exact colour can only be the
    // underline.
    for (int x = 10; x < 50; ++x)
      full = full && device.At(x, y) == 0xFF0000FFu;
    if (full)
      underline_row = y;
  }
  EXPECT_TRUE(inked);
  SIZE size;
  int ascender;
  manager->MeasureText(text, &size, &ascender);
  // 5 is the vertical translation. With an ascender of 16 the line would be on device row 20, the
  // last row above the baseline.
  EXPECT_EQ(5 + ascender - 1, underline_row);
}

TEST_F(FontManagerTest, LcdGlyphsBlendChannelByChannel) {
  FontManager::GlyphRecord glyph;
  glyph.rows = 1;
  // Three coverage bytes make one pixel, red first, so 9 bytes span 3 pixels. The 12 passed below
  // is the length of a pixel row in bytes.
  glyph.width = 9;
  glyph.pitch = 9;
  glyph.coverage = {255, 255, 255, 0, 0, 0, 255, 0, 0};
  uint32_t pixels[3] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  RECT clip = {0, 0, 3, 1};
  FontManager::BlitLcdGlyph(glyph, 0xFF102030, pixels, 12, 0, 0, clip);
  EXPECT_EQ(0xFF102030u, pixels[0]);  // fully covered: the colour word
  EXPECT_EQ(0xFF00FF00u, pixels[1]);  // uncovered
  // Red only: red from the colour, green and blue kept.
  EXPECT_EQ(0xFF10FF00u, pixels[2]);

  // A translucent colour never covers fully.
  uint32_t clear[1] = {0};
  glyph.width = 3;
  glyph.coverage = {255, 255, 255};
  // The result is premultiplied: 255 * 128 / 255 = 128 in each channel, on top of nothing.
  FontManager::BlitLcdGlyph(glyph, 0x80FFFFFF, clear, 4, 0, 0, clip);
  EXPECT_EQ(0x80u, clear[0] >> 24);
  EXPECT_EQ(0x80808080u, clear[0]);

  // Outside the clip nothing changes.
  uint32_t outside[1] = {7};
  // The glyph covers pixel 0 alone and this clip starts at pixel 1.
  RECT none = {1, 0, 3, 1};
  FontManager::BlitLcdGlyph(glyph, 0xFFFFFFFF, outside, 4, 0, 0, none);
  EXPECT_EQ(7u, outside[0]);
}

TEST_F(FontManagerTest, TrimDropsTheOldestGlyphsInSteps) {
  auto fill = [](FontManager::FaceEntry* entry, bool same_tick) {
    // 1025 glyphs are one more than the limit of 1024, so a trim has work to do.
    for (uint32_t code = 0; code < 1025; ++code) {
      auto record = std::make_shared<FontManager::GlyphRecord>();
      record->last_use = same_tick ? 5 : code;
      entry->glyphs[FontManager::GlyphKey(code, 12, false, false)] = record;
    }
  };
  FontManager::FaceEntry spread;
  fill(&spread, false);
  FontManager::TrimGlyphCache(&spread);
  // With use times 0 to 1024 the trim drops codes 0 to 102 and keeps 922; the next two checks
  // stand on either side of that edge.
  EXPECT_EQ(1025u - 103u, spread.glyphs.size());
  EXPECT_EQ(0u, spread.glyphs.count(FontManager::GlyphKey(102, 12, 0, 0)));
  EXPECT_EQ(1u, spread.glyphs.count(FontManager::GlyphKey(103, 12, 0, 0)));

  // All of one tick: a trim loses only one glyph.
  FontManager::FaceEntry same;
  fill(&same, true);
  FontManager::TrimGlyphCache(&same);
  EXPECT_EQ(1024u, same.glyphs.size());
  FontManager::TrimGlyphCache(&same);
  EXPECT_EQ(1024u, same.glyphs.size());  // at the limit: nothing

  // The size outranks the character code in the key: even the largest 32-bit code at size 12 sorts
  // before code 0 at size 13.
  EXPECT_LT(FontManager::GlyphKey(0xFFFFFFFF, 12, false, false),
            FontManager::GlyphKey(0, 13, false, false));
}

// The text routines reach the manager when the flag asks for FreeType.
TEST_F(FontManagerTest, TheFreeTypeTextPathDrawsThroughTheManager) {
  SetUseFreeTypeText(true);
  LOGFONTW font = {};
  font.lfHeight = -16;
  wcscpy(font.lfFaceName, L"微软雅黑");
  Bitmap device;
  device.Allocate(100, 30);
  Canvas canvas(device);
  RECT rect = {0, 0, 100, 30};
  RECT box;
  // A box pointer makes this call measure only; the second call passes null and draws.
  RenderGdiText(&box, font, &canvas, rect, L"Qirvo", DT_RIGHT, 0xFF000000);
  SIZE size;
  int ascender;
  // Relies on the font that RenderGdiText has just selected in the manager.
  FontManager::Instance()->MeasureText(L"Qirvo", &size, &ascender);
  EXPECT_EQ(100 - size.cx, box.left);
  RenderGdiText(nullptr, font, &canvas, rect, L"Qirvo", DT_RIGHT, 0xFF000000);
  // Starting at the bitmap's width makes a blank bitmap fail the last check.
  int leftmost = 100;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (device.At(x, y))
        leftmost = std::min(leftmost, x);
    }
  }
  // Two pixels of slack, as a glyph's ink may begin a little left of its measured box.
  EXPECT_GE(leftmost, 100 - size.cx - 2);
  EXPECT_LT(leftmost, 100);
}

}  // namespace
}  // namespace velk_ui
