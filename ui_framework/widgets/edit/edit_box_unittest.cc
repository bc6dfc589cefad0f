// The edit box on the headless screen under a person's keys and mouse: its
// filters and notifications, the maximum length, password, read-only and
// no-selection boxes, text set before the box has a size, the placeholder,
// text drawn over layered windows, the wheel and the context menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/clipboard_keys.h"
#include "ui_framework/core/controls/event_recorder.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/edit/edit_menu_runner.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

using test_support::ClipboardText;
using test_support::PressChord;
using test_support::PutOnClipboard;

struct Recorder : public TxNotifyHandler {
  void OnReturnKey(EditBox*) override { ++returns; }
  void OnTextChanged(EditBox* box) override {
    changes.push_back(box->GetText());
    if (on_change)
      on_change(box);
  }
  void OnTextFiltered(EditBox*) override { ++filtered; }
  void OnMaxText(EditBox*) override { ++max_text; }

  int returns = 0;
  int filtered = 0;
  int max_text = 0;
  std::vector<std::wstring> changes;
  std::function<void(EditBox*)> on_change;
};

const uint32_t kFrame = 0x404040;
const uint32_t kFocusFrame = 0x505050;

class EditBoxTest : public WidgetTest {
 protected:
  EditBoxTest() {
    WidgetSkin skin;
    skin.common =
        "<EditBox FramePic=\"frame.png\" EditBoxFocus=\"focus.png\""
        " Insets=\"4,2,4,2\"/>";
    skin.elements =
        "<Box Name=\"Box\" Position=\"20,20,220,48\"/>"
        "<Other Name=\"Other\" Position=\"20,60,220,88\"/>"
        "<Notes Name=\"Notes\" Position=\"20,100,220,160\"/>";
    skin.pictures["frame.png"] = MakePng(8, 8, 0xFF000000 | kFrame);
    skin.pictures["focus.png"] = MakePng(8, 8, 0xFF000000 | kFocusFrame);
    LoadSkin(skin);
  }

  // A box named |name| with |setup| applied before the window shows it.
  EditBox* MakeBox(const char* name,
                   const std::function<void(EditBox*)>& setup = nullptr) {
    auto* box = new EditBox(runner_);
    box->set_element_name(name);
    box->set_notify_handler(&recorder_);
    if (setup)
      setup(box);
    return box;
  }

  void Click(Control* control, int x, int y, int vk = VK_LBUTTON) {
    POINT point = ScreenPoint(control, x, y);
    PlatformHeadlessClick(point.x, point.y, vk);
    PumpMessages();
  }

  void Type(const wchar_t* text) {
    EXPECT_TRUE(PlatformHeadlessType(text));
    PumpMessages();
  }

  void Press(std::initializer_list<UINT> keys) {
    PressChord(keys);
    PumpMessages();
  }

  // The screen's pixels of |control|'s rectangle from column |left| on.
  std::vector<uint32_t> Pixels(Control* control, int left = 0) {
    PumpMessages();
    POINT origin = ScreenPoint(control, left, 0);
    const int width = control->GetWidth() - left;
    RECT area = {origin.x, origin.y, origin.x + width,
                 origin.y + control->GetHeight()};
    std::vector<uint32_t> pixels(width * control->GetHeight());
    EXPECT_TRUE(PlatformHeadlessReadScreen(&area, pixels.data()));
    return pixels;
  }

  static int Count(const std::vector<uint32_t>& pixels,
                   const std::function<bool(uint32_t)>& match) {
    int count = 0;
    for (uint32_t pixel : pixels)
      count += match(pixel) ? 1 : 0;
    return count;
  }

  static CHARRANGE Selection(EditBox* box) {
    CHARRANGE range = {-1, -1};
    LRESULT ignored = 0;
    box->text_services()->TxSendMessage(
        EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), &ignored);
    return range;
  }

  std::shared_ptr<EditMenuRunner> runner_;
  Recorder recorder_;
};

// Typed and pasted text through the filters, each removing what it must,
// the caret kept after the text, and the owner told of each change once.
TEST_F(EditBoxTest, FiltersCleanTypedAndPastedText) {
  struct Case {
    const char* name;
    void (*setup)(EditBox*);
    const wchar_t* typed;
    const wchar_t* pasted;
    const wchar_t* expected;
    std::vector<std::wstring> changes;
    int filtered;
  } cases[] = {
      {"forbidden colon",
       [](EditBox* b) { b->set_forbidden_chars(L":"); },
       L"a:b",
       nullptr,
       L"ab",
       {L"a", L"ab"},
       1},
      {"digits only paste",
       [](EditBox* b) { b->set_digits_only(true); },
       nullptr,
       L"12a3",
       L"123",
       {L"123"},
       0},
      {"upper case",
       [](EditBox* b) { b->set_upper_case(true); },
       L"abc",
       nullptr,
       L"ABC",
       {L"A", L"AB", L"ABC"},
       0},
      {"letters and digits",
       [](EditBox* b) { b->set_letters_and_digits_only(true); },
       L"a-b 1!",
       nullptr,
       L"ab1",
       {L"a", L"ab", L"ab1"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_ = Recorder();
    EditBox* box = MakeBox("Box", c.setup);
    ShowWindowWith({box});
    Click(box, 10, 10);
    ASSERT_TRUE(box->focused());
    if (c.typed)
      Type(c.typed);
    if (c.pasted) {
      PutOnClipboard(c.pasted);
      Press({VK_CONTROL, 'V'});
    }
    EXPECT_EQ(c.expected, box->GetText());
    const LONG end = static_cast<LONG>(wcslen(c.expected));
    EXPECT_EQ(end, Selection(box).cpMin);
    EXPECT_EQ(end, Selection(box).cpMax);
    EXPECT_EQ(c.changes, recorder_.changes);
    EXPECT_EQ(c.filtered, recorder_.filtered);
    window_.reset();
  }
}

TEST_F(EditBoxTest, ReturnAndTheMaximumLengthAreReported) {
  EditBox* box = MakeBox("Box", [](EditBox* b) { b->set_max_length(20); });
  ShowWindowWith({box});
  Click(box, 10, 10);
  Type(L"abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(L"abcdefghijklmnopqrst", box->GetText());
  EXPECT_GE(recorder_.max_text, 1);
  Press({VK_RETURN});
  EXPECT_EQ(1, recorder_.returns);
  EXPECT_EQ(L"abcdefghijklmnopqrst", box->GetText());
}

// Programmatic text: kept until the services exist, written unfiltered,
// reported (but not back to a handler that writes it), read back without a
// trailing paragraph mark.
TEST_F(EditBoxTest, TextSetByTheProgram) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_digits_only(true);
    b->SetText(L"before 1");
  });
  EXPECT_EQ(L"", box->GetText());
  EXPECT_EQ(L"before 1", box->pending_text());
  ShowWindowWith({box});
  EXPECT_TRUE(box->services_active());
  EXPECT_EQ(L"before 1", box->GetText());
  EXPECT_EQ((std::vector<std::wstring>{L"before 1"}), recorder_.changes);

  box->SetText(L"ends\r");
  EXPECT_EQ(L"ends", box->GetText());

  recorder_.changes.clear();
  recorder_.on_change = [](EditBox* changed) { changed->SetText(L"42"); };
  Click(box, 10, 10);
  Type(L"7");
  EXPECT_EQ(L"42", box->GetText());
  // The cleaned text is told once; the handler's own text is not told back.
  EXPECT_EQ((std::vector<std::wstring>{L"7"}), recorder_.changes);
}

TEST_F(EditBoxTest, ReadOnlyBoxesCopyButDoNotChange) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_read_only(true);
    b->SetText(L"fixed text");
  });
  ShowWindowWith({box});
  box->SelectAll();
  EXPECT_TRUE(box->CanCopy());
  EXPECT_FALSE(box->CanCut());
  PutOnClipboard(L"other");
  box->Cut();
  box->Paste();
  box->DeleteSelection();
  EXPECT_EQ(L"fixed text", box->GetText());
  box->Copy();
  EXPECT_EQ(L"fixed text", ClipboardText());
}

// A box without selections collapses what the mouse drags to the caret.
TEST_F(EditBoxTest, NoSelectionCollapsesADrag) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_read_only(true);
    b->set_no_selection(true);
    b->SetText(L"read only text");
  });
  ShowWindowWith({box});
  POINT from = ScreenPoint(box, 8, 14);
  POINT to = ScreenPoint(box, 150, 14);
  PlatformHeadlessMouseMove(from.x, from.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(to.x, to.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  const CHARRANGE selection = Selection(box);
  EXPECT_EQ(selection.cpMin, selection.cpMax);
  EXPECT_FALSE(box->CanCopy());
}

// A password box draws one U+25CF per character, as a plain box showing
// the dots does, and keeps its key-ups from the event recorder.
TEST_F(EditBoxTest, PasswordsShowDotsAndAreNotRecorded) {
  std::vector<std::string> recorded;
  SetUiEventHook([&recorded](const std::string& path, int, WPARAM, LPARAM) {
    recorded.push_back(path);
  });
  EditBox* secret = MakeBox("Box", [](EditBox* b) {
    b->set_password(true);
    b->set_rich_text(true);
  });
  EditBox* dots = MakeBox("Other", [](EditBox* b) {
    b->set_rich_text(true);
    b->SetText(L"\x25CF\x25CF\x25CF");
  });
  EditBox* notes = MakeBox("Notes");
  ShowWindowWith({secret, dots, notes});
  Click(secret, 10, 10);
  Type(L"abc");
  EXPECT_EQ(L"abc", secret->GetText());
  EXPECT_TRUE(recorded.empty());
  Click(dots, 150, 10);
  Press({VK_END});
  EXPECT_FALSE(recorded.empty());
  // Unfocused, so neither draws a caret.
  Click(notes, 10, 10);
  std::vector<uint32_t> shown = Pixels(secret);
  EXPECT_EQ(Pixels(dots), shown);
  EXPECT_GT(Count(shown, [](uint32_t p) { return p != kFrame; }), 10);
  SetUiEventHook(nullptr);
}

TEST_F(EditBoxTest, ThePlaceholderShowsWhileEmptyAndUnfocused) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_placeholder(L"Search songs");
    b->set_rich_text(true);
  });
  EditBox* other = MakeBox("Other");
  ShowWindowWith({box, other});
  // Light grey over the dark frame, right of where typed text stands.
  auto grey = [](uint32_t pixel) {
    return (pixel & 0xFF) >= 0x80 && ((pixel >> 8) & 0xFF) >= 0x80 &&
           (pixel >> 16) >= 0x80;
  };
  EXPECT_GT(Count(Pixels(box, 30), grey), 20);
  Click(box, 10, 10);
  EXPECT_EQ(0, Count(Pixels(box, 30), grey));
  Type(L"x");
  Click(other, 10, 10);
  EXPECT_EQ(0, Count(Pixels(box, 30), grey));
  box->SetText(L"");
  EXPECT_GT(Count(Pixels(box, 30), grey), 20);
}

// On a layered window the canvas's alpha is what shows: white text drawn by
// the services stays opaque and light, the untouched rest shows the frame.
TEST_F(EditBoxTest, WhiteTextStaysVisibleOnALayeredWindow) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_rich_text(true);
    b->set_text_color(0xFFFFFFFF);
    b->SetText(L"WWW HHH");
  });
  window_ = std::make_unique<Form>();
  window_->set_element_name("Test");
  window_->SetLayered(true);
  window_->AddChild(box);
  ASSERT_TRUE(window_->Create(nullptr));
  window_->ShowWindow(true, false);
  PumpMessages();
  std::vector<uint32_t> pixels = Pixels(box);
  auto light = [](uint32_t p) {
    return (p & 0xFF) >= 0xD0 && ((p >> 8) & 0xFF) >= 0xD0 &&
           ((p >> 16) & 0xFF) >= 0xD0;
  };
  EXPECT_GT(Count(pixels, light), 10);
  EXPECT_GT(Count(pixels, [](uint32_t p) { return p == kFrame; }),
            static_cast<int>(pixels.size()) / 2);
}

// The glyphs' smoothed edges blend with the frame they are shown over: pixels
// between the frame's colour and the ink, not ink-coloured blots.
TEST_F(EditBoxTest, SmoothedTextEdgesBlendWithTheBackground) {
  EditBox* box = MakeBox("Box", [](EditBox* b) {
    b->set_rich_text(true);
    b->set_text_color(0xFFFFFFFF);
    b->SetText(L"WWW HHH ooo");
  });
  ShowWindowWith({box});
  auto between = [](uint32_t p) {
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = (p >> shift) & 0xFF;
      const uint32_t frame = (kFrame >> shift) & 0xFF;
      if (c <= frame || c >= 0xFF)
        return false;
    }
    return true;
  };
  EXPECT_GT(Count(Pixels(box), between), 10);
}

// The text colour the services get: light grey and plain text until the
// box is enabled (or the owner asks for rich text), then the box's colour.
TEST_F(EditBoxTest, RichTextFollowsEnabling) {
  EditBox* box = MakeBox("Box");
  ShowWindowWith({box});
  EXPECT_EQ(0xFFC8C8C8u, box->char_format().crTextColor);
  box->SetEnabled(true);
  EXPECT_EQ(0xFF000000u, box->char_format().crTextColor);
  box->SetEnabled(false);
  EXPECT_EQ(0xFFC8C8C8u, box->char_format().crTextColor);
}

// The wheel moves the bar only once the services have shown it: three lines
// of a 12-pixel font (180 twips / 15) a notch.
TEST_F(EditBoxTest, TheWheelScrollsOnceTheBarIsShown) {
  EditBox* box = MakeBox("Notes", [](EditBox* b) {
    b->set_multi_line(true);
    b->set_rich_text(true);
  });
  ShowWindowWith({box});
  POINT inside = ScreenPoint(box, 50, 30);
  PlatformHeadlessMouseMove(inside.x, inside.y);
  PlatformHeadlessMouseWheel(-WHEEL_DELTA, FALSE);
  PumpMessages();
  box->SetText(L"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12");
  ScrollBarControl* bar = box->GetVScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  bar->SetScrollPos(0);
  PlatformHeadlessMouseWheel(-WHEEL_DELTA, FALSE);
  PumpMessages();
  EXPECT_EQ(36, bar->scroll_info().position);
}

class RecordingMenu : public EditMenuRunner {
 public:
  void Run(EditBox*, const POINT& point) override { points.push_back(point); }
  std::vector<POINT> points;
};

TEST_F(EditBoxTest, ARightClickRunsTheContextMenu) {
  auto menu = std::make_shared<RecordingMenu>();
  runner_ = menu;
  EditBox* box = MakeBox("Box");
  ShowWindowWith({box});
  Click(box, 30, 10, VK_RBUTTON);
  ASSERT_EQ(1u, menu->points.size());
  POINT expected = ScreenPoint(box, 30, 10);
  EXPECT_EQ(expected.x, menu->points[0].x);
  EXPECT_EQ(expected.y, menu->points[0].y);
  Click(box, 30, 10);
  EXPECT_EQ(1u, menu->points.size());
}

}  // namespace
}  // namespace velk_ui
