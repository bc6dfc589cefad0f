// The label: its layout, line breaking, the scrolls on the driven clock and
// what a person's mouse does to a link.

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/label/auto_size_label.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/label/line_breaking.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Counts layouts and repaints.
class CountingLabel : public Label {
 public:
  CountingLabel() : Label(nullptr) {}
  void OnLayoutChanged() override { ++layouts; }
  // Forwards after counting, so the label still repaints as usual and the count is the only
  // difference.
  void Invalidate(const RECT* rect) override {
    ++repaints;
    Label::Invalidate(rect);
  }
  int layouts = 0;
  int repaints = 0;
};

class Listener : public Label::EventListener {
 public:
  void OnLabelClicked(Label*, int part) override { parts.push_back(part); }
  std::vector<int> parts;
};

// The bounds are set before any text, so a later SetText already lays out against the real width
// and height.
std::unique_ptr<Label> MakeLabel(int width, int height) {
  auto label = std::make_unique<Label>(nullptr);
  RECT bounds = {0, 0, width, height};
  label->SetBounds(&bounds);
  return label;
}

using LabelTest = WidgetTest;

// The repaint count is read after the first SetText and only compared with itself, so the test
// does not depend on how many repaints one change costs. The second call must add neither a layout
// nor a repaint.
TEST_F(LabelTest, TheSameTextTwiceLaysOutAndPaintsOnce) {
  CountingLabel label;
  label.SetText(L"Song");
  EXPECT_EQ(1, label.layouts);
  const int repaints = label.repaints;
  label.SetText(L"Song");
  EXPECT_EQ(1, label.layouts);
  EXPECT_EQ(repaints, label.repaints);
  EXPECT_EQ(L"Song", label.GetText());
  // The width starts at -1, so a value above 10 shows that the text was really measured.
  EXPECT_GT(label.text_width(), 10);
}

TEST_F(LabelTest, OneLineTextIsPlacedByItsAlignment) {
  auto label = MakeLabel(200, 30);
  label->set_text_size(12);
  label->SetText(L"abc");
  const int width = label->text_width();
  ASSERT_GT(width, 0);
  // Room must be left over, or the three alignments would give the same rectangle.
  ASSERT_LT(width, 200);
  struct Case {
    int alignment;
    int left;
    int right;
  } cases[] = {
      {0, 0, width}, {1, (200 - width) / 2, 200}, {2, 200 - width, 200}};
  // Centred text reaches to the label's right edge, not to the end of the text: a text 20 wide
  // gives 90 to 200 when centred, and 180 to 200 when right-aligned.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    label->set_horizontal_alignment(c.alignment);
    // The alignment setter only stores its value; without this call the rectangle of the previous
    // case would still be there.
    label->UpdateTextLayout();
    EXPECT_EQ(c.left, label->text_rect().left);
    EXPECT_EQ(c.right, label->text_rect().right);
    // The line is centred vertically although the vertical alignment was left at 0: size 12 in a
    // height of 30 gives 9 to 21.
    EXPECT_EQ((30 - 12) / 2, label->text_rect().top);
    EXPECT_EQ((30 - 12) / 2 + 12, label->text_rect().bottom);
  }
  // Wider than the label: the whole width, whatever the alignment.
  label->SetText(L"a text far wider than the twenty pixels of this label");
  // The alignment is still 2 from the last case. Placing the text by its width would put the left
  // edge below 0, but the rectangle must be 0 to 20. SetBounds alone has to renew the layout here.
  RECT narrow = {0, 0, 20, 30};
  label->SetBounds(&narrow);
  EXPECT_EQ(0, label->text_rect().left);
  EXPECT_EQ(20, label->text_rect().right);
}

// The empty middle line counts like the others, so the text has three lines and is 42 high at size
// 14, with no line spacing set.
TEST_F(LabelTest, NewlinesCountLinesOfWrappedText) {
  auto label = MakeLabel(200, 100);
  label->set_text_size(14);
  label->set_word_wrap(true);
  label->SetText(L"a\n\nb");
  EXPECT_EQ(3, label->line_count());
  EXPECT_EQ(3 * 14, label->text_height());
}

// Characters 10 pixels wide.
WrappedLines Wrap(const std::wstring& text, int width, bool keep) {
  return WrapLines(text, width, keep, [](wchar_t) { return 10; });
}

// The ends are exclusive indexes. For "ab cd" at width 40, "d" would reach 50, so the line ends
// after the space at 3 and the rest ends at 5. "abcdef" at 30 has no such place and is cut before
// the "d".
TEST_F(LabelTest, LinesBreakAfterBreakOpportunities) {
  struct Case {
    const char* name;
    std::wstring text;
    int width;
    bool keep_punctuation;
    std::vector<int> line_ends;
  } cases[] = {
      {"fits", L"abc", 30, false, {3}},
      {"breaks after the space", L"ab cd", 40, false, {3, 5}},
      {"a comma is an opportunity", L"word,x", 50, false, {5, 6}},
      {"kept punctuation holds the word", L"ab word,x", 60, true, {3, 9}},
      {"a word without opportunity wraps", L"abcdef", 30, false, {3, 6}},
      {"newlines end lines", L"a\nb", 100, false, {2, 3}},
      {"a character wider than the label", L"ab", 5, false, {1, 2}},
      {"no text", L"", 50, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.line_ends, Wrap(c.text, c.width, c.keep_punctuation).line_ends);
  }
  EXPECT_TRUE(Wrap(L"abc", 0, false).line_ends.empty());
  // The space that ends a line counts in its width: "ab " is 30, while "cd" is 20.
  EXPECT_EQ(30, Wrap(L"ab cd", 40, false).widest);
  // The size counts characters as written, repeats included.
  EXPECT_EQ(72u, LineBreakingSet().size());
}

// The label must both grow and shrink with its text: from 5 pixels up to the limit of 100, then
// down to the width of "Hi". The left edge stays at 5, and text_width keeps the full measured
// width beyond the limit.
TEST_F(LabelTest, AnAutoSizeLabelStopsAtItsMaximumWidth) {
  AutoSizeLabel label;
  label.SetMaxSize(100, 9999);
  RECT bounds = {5, 0, 10, 20};
  label.SetBounds(&bounds);
  label.SetText(L"A long title that is surely wider than one hundred");
  EXPECT_GT(label.text_width(), 100);
  EXPECT_EQ(5, label.GetLeft());
  EXPECT_EQ(100, label.GetWidth());
  label.SetText(L"Hi");
  EXPECT_EQ(label.text_width(), label.GetWidth());
}

TEST_F(LabelTest, AMarqueeMovesTwoPixelsATickAndLoopsWithAGap) {
  auto label = MakeLabel(60, 20);
  label->set_ellipsis(false);
  label->set_scroll_mode(Label::kMarquee);
  label->SetText(L"A title longer than sixty pixels");
  const int width = label->text_width();
  ASSERT_GT(width, 60);
  // Ticks are sent by hand without starting a scroll, so the offsets depend on the number of calls
  // and not on a timer.
  label->OnScrollTick(Label::kMarquee);
  EXPECT_EQ(-2, label->horizontal_offset());
  for (int i = 1; i < 10; ++i)
    label->OnScrollTick(Label::kMarquee);
  EXPECT_EQ(-20, label->horizontal_offset());
  // Round the loop: the text's width plus the gap, then from the start.
  int ticks = 10;
  // The limit of 1000 ends the loop if the offset never comes back to 0.
  while (label->horizontal_offset() < 0 && ticks < 1000) {
    label->OnScrollTick(Label::kMarquee);
    ++ticks;
  }
  // Two pixels a tick, rounded up: a text 181 wide plus the gap of 20 makes 201, which takes 101
  // ticks. The count began at 10 for the ticks already sent above.
  EXPECT_EQ((width + Label::kMarqueeGap + 1) / 2, ticks);

  // The timer ticks on the driven clock.
  label->StopScrolling();
  EXPECT_EQ(0, label->horizontal_offset());
  label->StartScrolling(Label::kMarquee, 0);
  AdvanceClock(Label::kTickMilliseconds);
  EXPECT_TRUE(PumpUntil([&] { return label->horizontal_offset() < 0; }));
  label->StopScrolling();
  EXPECT_FALSE(label->scrolling());
  // A label no wider than its text has nothing to scroll.
  label->SetText(L"A");
  label->StartScrolling(Label::kMarquee, 0);
  label->OnScrollTick(Label::kMarquee);
  EXPECT_FALSE(label->scrolling());
}

// A scroll that ends on its own tick (here the text no longer overflows)
// stops its clock as well: no timer goes on waking the program.
TEST_F(LabelTest, AScrollStoppedOnItsTickStopsItsClock) {
  auto label = MakeLabel(60, 20);
  label->set_ellipsis(false);
  label->SetText(L"A title longer than sixty pixels");
  label->StartScrolling(Label::kMarquee, 0);
  EXPECT_TRUE(label->scroll_clock_running());
  // The scroll starts while the text overflows; only then does the label become wide enough, so it
  // is the tick that finds nothing left to scroll.
  RECT wide = {0, 0, 2000, 20};
  label->SetBounds(&wide);
  AdvanceClock(Label::kTickMilliseconds);
  EXPECT_TRUE(PumpUntil([&] { return !label->scrolling(); }));
  // Checked apart from scrolling(), which only looks at the current timer: a helper stopped during
  // its own tick is kept for a while after that, and its clock must already be still.
  EXPECT_FALSE(label->scroll_clock_running());
}

TEST_F(LabelTest, ABounceSweepRestsUntilTwoSecondsAfterItBegan) {
  auto label = MakeLabel(85, 20);
  label->set_scroll_mode(Label::kBounce);
  label->set_scroll_on_hover(false);
  label->SetText(L"Twenty pixels over");
  const int overhang = label->text_width() - 85;
  ASSERT_GT(overhang, 0);
  // This also keeps the second advance below positive; a negative value cast to DWORD would become
  // a huge step.
  ASSERT_LT(overhang * 100, 1500);  // a sweep shorter than the rest
  // The UI clock held still: only the test's moves count.
  ScopedUiClock clock;
  label->StartScrolling(Label::kBounce, 0);
  // The sweep to the left end takes overhang / 10 seconds.
  clock.Advance(static_cast<DWORD>(overhang * 100 + 100));
  label->OnScrollTick(Label::kBounce);
  EXPECT_EQ(-overhang, label->horizontal_offset());
  EXPECT_FALSE(label->scroll_direction_left());
  // It rests there until two seconds after the sweep began.
  clock.Advance(static_cast<DWORD>(2000 - overhang * 100 - 300));
  label->OnScrollTick(Label::kBounce);
  EXPECT_EQ(-overhang, label->horizontal_offset());
  clock.Advance(500);
  label->OnScrollTick(Label::kBounce);
  EXPECT_GT(label->horizontal_offset(), -overhang);
  label->StopScrolling();
}

TEST_F(LabelTest, ALinkShowsTheHandAndReportsClicksOnItsText) {
  WidgetSkin skin;
  skin.elements = "<L Name=\"L\" Position=\"10,10,210,40\"/>";
  LoadSkin(skin);
  Listener listener;
  auto* label = new Label(&listener);
  label->set_element_name("L");
  label->set_text_only_hit_area(true);
  label->set_underline(true);
  label->set_underline_on_hover(true);
  ShowWindowWith({label});
  label->SetText(L"Link");
  // Read after SetText, since the layout made there sets the rectangle that the two points are
  // taken from.
  const RECT text = label->text_rect();
  const POINT on_text = ScreenPoint(label, text.left + 2, 15);
  // Twenty pixels past the end of the text but meant to lie within the label, so only the text hit
  // area can turn the click down.
  const POINT beside = ScreenPoint(label, text.right + 20, 15);

  PlatformHeadlessClick(beside.x, beside.y, VK_LBUTTON);
  PumpMessages();
  EXPECT_TRUE(listener.parts.empty());
  EXPECT_FALSE(label->hovered());

  PlatformHeadlessMouseMove(on_text.x, on_text.y);
  PumpMessages();
  EXPECT_TRUE(label->hovered());
  EXPECT_EQ(0x7F89, label->cursor_id());  // IDC_HAND
  // A second between the two clicks keeps them from counting as a double click.
  AdvanceClock(1000);
  PlatformHeadlessClick(on_text.x, on_text.y, VK_LBUTTON);
  PumpMessages();
  // The part is 0 because this label does not scroll by lines.
  EXPECT_EQ((std::vector<int>{0}), listener.parts);

  PlatformHeadlessMouseMove(0, 0);
  PumpMessages();
  EXPECT_FALSE(label->hovered());
  EXPECT_EQ(0x7F00, label->cursor_id());  // IDC_ARROW
}

TEST_F(LabelTest, ALabelWithoutATypefaceDrawsNothing) {
  auto label = MakeLabel(40, 20);
  label->SetText(L"Text");
  // Taken away after the text was laid out, so Paint itself has to cope with a missing typeface.
  label->set_typeface(nullptr);
  Bitmap pixels;
  ASSERT_TRUE(pixels.Allocate(40, 20));
  {
    // The inner scope destroys the canvas before the pixels are read.
    Canvas canvas(pixels);
    label->Paint(&canvas);
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(0u, pixels.At(x, y));
  }
}

}  // namespace
}  // namespace velk_ui
