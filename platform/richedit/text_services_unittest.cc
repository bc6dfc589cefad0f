// The text services under a person's hands on the headless screen: typing
// and the editing keys, committed text, the mouse, the notifications and a
// host that edits from inside them, and the text document calls an edit
// box makes.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/richedit/richedit_test_util.h"

namespace platform {
namespace richedit {
namespace {

using test_support::TextHost;

struct KeyStep {
  const char* name;
  std::vector<UINT> keys;
  const wchar_t* typed;
  const wchar_t* text;
  LONG start, end;
};

TEST(TextServicesTest, TypingAndEditingKeys) {
  auto host = StartHost(0);
  host->Focus();
  Type(L"hello world");
  EXPECT_EQ(L"hello world", host->Text());
  const KeyStep steps[] = {
      {"home", {VK_HOME}, L"", L"hello world", 0, 0},
      {"control_right_is_next_word",
       {VK_CONTROL, VK_RIGHT},
       L"",
       L"hello world",
       6,
       6},
      {"shift_end_selects", {VK_SHIFT, VK_END}, L"", L"hello world", 6, 11},
      {"typing_replaces_the_selection", {}, L"there", L"hello there", 11, 11},
      {"control_left_is_word_start",
       {VK_CONTROL, VK_LEFT},
       L"",
       L"hello there",
       6,
       6},
      {"backspace", {VK_BACK}, L"", L"hellothere", 5, 5},
      {"delete", {VK_DELETE}, L"", L"hellohere", 5, 5},
      {"control_backspace_takes_the_word",
       {VK_CONTROL, VK_BACK},
       L"",
       L"here",
       0,
       0},
      {"end", {VK_END}, L"", L"here", 4, 4},
      {"shift_left", {VK_SHIFT, VK_LEFT}, L"", L"here", 3, 4},
      {"shift_left_again", {VK_SHIFT, VK_LEFT}, L"", L"here", 2, 4},
      {"left_collapses_to_the_start", {VK_LEFT}, L"", L"here", 2, 2},
      {"control_a_selects_all", {VK_CONTROL, 'A'}, L"", L"here", 0, 4},
      {"right_collapses_to_the_end", {VK_RIGHT}, L"", L"here", 4, 4},
      {"control_delete_at_the_end_does_nothing",
       {VK_CONTROL, VK_DELETE},
       L"",
       L"here",
       4,
       4},
      {"return_types_nothing_in_one_line", {VK_RETURN}, L"", L"here", 4, 4},
  };
  for (const KeyStep& step : steps) {
    if (step.keys.size() == 1)
      Press({step.keys[0]});
    else if (step.keys.size() == 2)
      Press({step.keys[0], step.keys[1]});
    if (*step.typed)
      Type(step.typed);
    EXPECT_EQ(step.text, host->Text()) << step.name;
    CHARRANGE selection = host->Selection();
    EXPECT_EQ(step.start, selection.cpMin) << step.name;
    EXPECT_EQ(step.end, selection.cpMax) << step.name;
  }
}

TEST(TextServicesTest, LinesByKeysInMultiLineText) {
  auto host = StartHost(TXTBIT_MULTILINE | TXTBIT_WORDWRAP);
  host->Focus();
  Type(L"ab");
  Press({VK_RETURN});
  Type(L"cdef");
  EXPECT_EQ(L"ab\rcdef", host->Text());
  const KeyStep steps[] = {
      {"up_keeps_the_column_within_the_line", {VK_UP}, L"", L"ab\rcdef", 2, 2},
      {"down_goes_back_to_the_column", {VK_DOWN}, L"", L"ab\rcdef", 7, 7},
      {"home_is_the_line_start", {VK_HOME}, L"", L"ab\rcdef", 3, 3},
      {"backspace_joins_the_paragraphs", {VK_BACK}, L"", L"abcdef", 2, 2},
      {"control_end_is_the_story_end",
       {VK_CONTROL, VK_END},
       L"",
       L"abcdef",
       6,
       6},
  };
  for (const KeyStep& step : steps) {
    if (step.keys.size() == 1)
      Press({step.keys[0]});
    else
      Press({step.keys[0], step.keys[1]});
    EXPECT_EQ(step.text, host->Text()) << step.name;
    CHARRANGE selection = host->Selection();
    EXPECT_EQ(step.start, selection.cpMin) << step.name;
    EXPECT_EQ(step.end, selection.cpMax) << step.name;
  }
}

TEST(TextServicesTest, CommittedTextArrivesAsCharacters) {
  auto host = StartHost(0);
  host->Focus();
  // An input method commits whole strings; a character beyond the BMP may
  // come as one WM_UNICHAR or as two UTF-16 units.
  host->Chars(L"音乐");
  host->Send(WM_UNICHAR, 0x1F3B5, 1);
  host->Send(WM_CHAR, 0xD840, 1);
  host->Send(WM_CHAR, 0xDC00, 1);
  host->Send(WM_IME_CHAR, L'x', 1);
  host->Send(WM_CHAR, 0x01, 1);  // Control+A's character types nothing.
  EXPECT_EQ(L"音乐\U0001F3B5\U00020000x", host->Text());
  EXPECT_EQ(TRUE, host->Send(WM_UNICHAR, UNICODE_NOCHAR, 0));
  EXPECT_EQ(5, host->Selection().cpMin);
}

TEST(TextServicesTest, MouseClicksDragsAndDoubleClicks) {
  auto host = StartHost(0);
  host->SetText(L"hello world");
  const int y = kBox.top + 5;
  auto x_of = [](const wchar_t* before) {
    return kBox.left + TextWidth(before);
  };
  // A click on the first half of "w" puts the caret before it.
  EXPECT_TRUE(PlatformHeadlessClick(x_of(L"hello ") + 1, y, VK_LBUTTON));
  TextHost::Pump();
  EXPECT_EQ(host->hwnd(), GetFocus());  // The click focused the host.
  EXPECT_EQ(6, host->Selection().cpMin);
  EXPECT_EQ(6, host->Selection().cpMax);
  EXPECT_EQ(0, host->captures);
  PlatformAdvanceClock(2000);  // The next press is no double click.

  // A drag selects, holding the mouse meanwhile.
  EXPECT_TRUE(PlatformHeadlessMouseMove(x_of(L"h") + 1, y));
  EXPECT_TRUE(PlatformHeadlessMouseButton(VK_LBUTTON, TRUE));
  TextHost::Pump();
  EXPECT_EQ(1, host->captures);
  EXPECT_EQ(host->hwnd(), GetCapture());
  EXPECT_TRUE(PlatformHeadlessMouseMove(x_of(L"hell") + 1, y));
  TextHost::Pump();
  EXPECT_EQ(1, host->Selection().cpMin);
  EXPECT_EQ(4, host->Selection().cpMax);
  EXPECT_TRUE(PlatformHeadlessMouseButton(VK_LBUTTON, FALSE));
  TextHost::Pump();
  EXPECT_EQ(0, host->captures);
  EXPECT_EQ(nullptr, GetCapture());
  PlatformAdvanceClock(2000);

  // Shift and a click extend the selection from its anchor.
  EXPECT_TRUE(PlatformHeadlessKey(VK_SHIFT, TRUE));
  EXPECT_TRUE(PlatformHeadlessClick(x_of(L"hello wo") + 1, y, VK_LBUTTON));
  EXPECT_TRUE(PlatformHeadlessKey(VK_SHIFT, FALSE));
  TextHost::Pump();
  EXPECT_EQ(1, host->Selection().cpMin);
  EXPECT_EQ(8, host->Selection().cpMax);
  PlatformAdvanceClock(2000);

  // A double click takes the word and the space after it.
  EXPECT_TRUE(PlatformHeadlessClick(x_of(L"he"), y, VK_LBUTTON));
  EXPECT_TRUE(PlatformHeadlessClick(x_of(L"he"), y, VK_LBUTTON));
  TextHost::Pump();
  EXPECT_EQ(0, host->Selection().cpMin);
  EXPECT_EQ(6, host->Selection().cpMax);
}

TEST(TextServicesTest, CaretFollowsFocusAndSelection) {
  auto host = StartHost(0);
  host->SetText(L"abc");
  EXPECT_FALSE(host->caret_shown);
  host->Focus();
  EXPECT_TRUE(host->caret_shown);
  EXPECT_EQ(LineHeight(), host->caret.bottom - host->caret.top);
  EXPECT_EQ(0, host->caret.left);
  Press({VK_END});
  EXPECT_EQ(TextWidth(L"abc"), host->caret.left);
  Press({VK_SHIFT, VK_HOME});
  EXPECT_FALSE(host->caret_shown);  // A selection shows no caret.
  Press({VK_RIGHT});
  EXPECT_TRUE(host->caret_shown);
  SetFocus(nullptr);
  TextHost::Pump();
  EXPECT_FALSE(host->caret_shown);
}

TEST(TextServicesTest, NotificationsFollowTheEventMask) {
  auto host = StartHost(0);
  host->Focus();
  host->Send(EM_SETEVENTMASK, 0, ENM_NONE);
  Type(L"ab");
  EXPECT_TRUE(host->notices.empty());

  EXPECT_EQ(static_cast<LRESULT>(ENM_NONE),
            host->Send(EM_SETEVENTMASK, 0, ENM_CHANGE));
  Type(L"c");
  Press({VK_LEFT});
  host->SetText(L"abc");  // The same text again is still a change.
  ASSERT_EQ(2u, host->notices.size());
  EXPECT_EQ(static_cast<DWORD>(EN_CHANGE), host->notices[0].code);
  EXPECT_EQ(L"abc", host->notices[0].text);
  EXPECT_EQ(static_cast<DWORD>(EN_CHANGE), host->notices[1].code);

  host->notices.clear();
  host->Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  Press({VK_END});
  Press({VK_END});  // Nothing moved: nothing told.
  Type(L"d");
  ASSERT_EQ(3u, host->notices.size());
  EXPECT_EQ(static_cast<DWORD>(EN_SELCHANGE), host->notices[0].code);
  EXPECT_EQ(3, host->notices[0].selection.cpMin);
  // A settled state: the text and the caret after it when either is told.
  EXPECT_EQ(static_cast<DWORD>(EN_CHANGE), host->notices[1].code);
  EXPECT_EQ(L"abcd", host->notices[1].text);
  EXPECT_EQ(4, host->notices[1].selection.cpMin);
  EXPECT_EQ(static_cast<DWORD>(EN_SELCHANGE), host->notices[2].code);
}

// The edit box's character filter: on EN_CHANGE it removes forbidden
// characters with TxSetText and puts the caret back at its distance from
// the end through the selection.
void FilterColons(TextHost* host, DWORD code) {
  if (code != EN_CHANGE)
    return;
  std::wstring text = host->Text();
  std::wstring kept;
  for (wchar_t c : text) {
    if (c != L':')
      kept.push_back(c);
  }
  if (kept == text)
    return;
  ITextSelection* selection = nullptr;
  host->document()->GetSelection(&selection);
  LONG end = -1, length = -1;
  selection->GetEnd(&end);
  selection->GetStoryLength(&length);
  host->services()->TxSetText(kept.c_str());
  selection->Move(tomLine, 1, nullptr);
  selection->Move(tomCharacter, end - length, nullptr);
  selection->Select();
  selection->Release();
}

TEST(TextServicesTest, AHostMayEditFromInsideANotification) {
  auto host = StartHost(0);
  TextHost* raw = host.get();
  host->on_notify = [raw](DWORD code, void*) { FilterColons(raw, code); };
  host->Focus();
  host->Chars(L"a:b");
  EXPECT_EQ(L"ab", host->Text());
  EXPECT_EQ(2, host->Selection().cpMin);
  EXPECT_EQ(2, host->Selection().cpMax);
  // Each change told once, the filtered one included.
  std::vector<std::wstring> changes;
  for (const TextHost::Notice& notice : host->notices) {
    if (notice.code == EN_CHANGE)
      changes.push_back(notice.text);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"a:", L"a", L"ab"}), changes);
  EXPECT_EQ(2, host->notices.back().selection.cpMin);

  // In the middle of the text the caret keeps its distance from the end.
  Press({VK_HOME});
  Press({VK_RIGHT});
  host->Chars(L":");
  EXPECT_EQ(L"ab", host->Text());
  EXPECT_EQ(1, host->Selection().cpMin);
}

// The edit box's "no selection" option: every selection change collapses
// to the start of the selection's line.
void CollapseSelections(TextHost* host, DWORD code) {
  if (code != EN_SELCHANGE)
    return;
  ITextSelection* selection = nullptr;
  host->document()->GetSelection(&selection);
  selection->MoveStart(tomLine, -1, nullptr);
  selection->Collapse(tomStart);
  selection->Select();
  selection->Release();
}

TEST(TextServicesTest, AHostMayUndoEverySelection) {
  auto host = StartHost(TXTBIT_READONLY);
  TextHost* raw = host.get();
  host->SetText(L"read only");
  host->on_notify = [raw](DWORD code, void*) { CollapseSelections(raw, code); };
  host->Focus();
  Press({VK_CONTROL, 'A'});
  EXPECT_EQ(0, host->Selection().cpMax);
  Press({VK_END});
  EXPECT_EQ(0, host->Selection().cpMax);
}

struct RangeStep {
  const char* name;
  // The edit box's calls on the document, given the text.
  void (*call)(ITextDocument* document);
  LONG start, end;
};

void SelectAllLines(ITextDocument* document) {
  ITextRange* range = nullptr;
  LONG length = 0;
  document->Range(0, 0, &range);
  range->GetStoryLength(&length);
  range->SetRange(0, length);
  range->Expand(tomLine, nullptr);
  range->Select();
  range->Release();
}

void SelectFromTwo(ITextDocument* document) {
  ITextRange* range = nullptr;
  document->Range(0, 0, &range);
  range->MoveStart(tomCharacter, 2, nullptr);
  range->MoveEnd(tomLine, 1, nullptr);
  range->Select();
  range->Release();
}

void MoveCaretToEnd(ITextDocument* document) {
  ITextRange* range = nullptr;
  document->Range(0, 0, &range);
  range->Move(tomLine, 1, nullptr);
  range->Select();
  range->Release();
}

TEST(TextServicesTest, DocumentCallsOfAnEditBox) {
  const RangeStep steps[] = {
      {"select_all_expands_to_whole_lines", &SelectAllLines, 0, 12},
      {"select_from_two_to_the_line_end", &SelectFromTwo, 2, 12},
      {"move_the_caret_to_the_end", &MoveCaretToEnd, 12, 12},
  };
  for (DWORD bits : {DWORD{0}, DWORD{TXTBIT_MULTILINE | TXTBIT_WORDWRAP}}) {
    for (const RangeStep& step : steps) {
      auto host = StartHost(bits);
      host->SetText(L"search words");
      step.call(host->document());
      EXPECT_EQ(step.start, host->Selection().cpMin) << step.name;
      EXPECT_EQ(step.end, host->Selection().cpMax) << step.name;
    }
  }
  // Edits through the selection, and ranges following the edits.
  auto host = StartHost(0);
  host->SetText(L"one two three");
  ITextRange* three = nullptr;
  host->document()->Range(8, 13, &three);
  ITextSelection* selection = nullptr;
  host->document()->GetSelection(&selection);
  selection->SetRange(3, 7);
  EXPECT_EQ(S_OK, selection->CanEdit(nullptr));
  EXPECT_EQ(S_OK, selection->Delete(tomCharacter, 1, nullptr));
  EXPECT_EQ(L"one three", host->Text());
  LONG start = 0;
  three->GetStart(&start);
  EXPECT_EQ(4, start);
  BSTR text = nullptr;
  three->GetText(&text);
  EXPECT_EQ(L"three", std::wstring(text));
  SysFreeString(text);
  LONG type = -1;
  selection->GetType(&type);
  EXPECT_EQ(tomSelectionIP, type);
  EXPECT_EQ(E_NOTIMPL, selection->Move(tomParagraph, 1, nullptr));
  three->Release();
  selection->Release();
}

}  // namespace
}  // namespace richedit
}  // namespace platform
