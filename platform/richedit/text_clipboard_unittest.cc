// The clipboard keys as Unicode text (in the process, and with another
// program on an X display through xclip), and what limits editing: the
// maximum length, read-only text, passwords.

#include <stdlib.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/richedit/richedit_test_util.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"

namespace platform {
namespace richedit {
namespace {

using test_support::TextHost;

constexpr DWORD kWrapped = TXTBIT_MULTILINE | TXTBIT_WORDWRAP;

// Follows one text through copy, paste and cut, comparing the story's single CR with the
// clipboard's CR LF at each stage.
TEST(TextClipboardTest, CopyCutAndPasteAsUnicodeText) {
  auto host = StartHost(kWrapped, RECT{100, 100, 300, 300});
  host->SetText(L"one\r\ntwo");
  EXPECT_EQ(L"one\rtwo", host->Text());
  host->Focus();
  Press({VK_CONTROL, 'A'});
  Press({VK_CONTROL, 'C'});
  EXPECT_EQ(L"one\r\ntwo", ClipboardText());
  // Moving to the end drops the selection, so the paste is appended; otherwise it would replace
  // the selected text and leave the story looking unchanged.
  Press({VK_CONTROL, VK_END});
  Press({VK_CONTROL, 'V'});
  EXPECT_EQ(L"one\rtwoone\rtwo", host->Text());
  Press({VK_CONTROL, 'A'});
  Press({VK_SHIFT, VK_DELETE});  // Cut, the old way.
  EXPECT_EQ(L"", host->Text());
  EXPECT_EQ(L"one\r\ntwoone\r\ntwo", ClipboardText());

  // Another program's text: any line ends, stray controls.
  PutOnClipboard(L"x\ny\x01z");
  Press({VK_SHIFT, VK_INSERT});
  EXPECT_EQ(L"x\ryz", host->Text());
  // The pasted story is x, CR, y, z, so the caret stands at 4 after it.
  EXPECT_EQ(4, host->Selection().cpMin);

  // A single line takes the first line.
  auto line = StartHost(0);
  line->Focus();
  Press({VK_CONTROL, 'V'});
  EXPECT_EQ(L"x", line->Text());
  ITextSelection* selection = nullptr;
  line->document()->GetSelection(&selection);
  // The clipboard still holds text and this host is writable, so pasting is offered.
  EXPECT_EQ(S_OK, selection->CanPaste(nullptr, 0, nullptr));
  selection->Release();
}

// Passed to StartHost as |prepare|, so the limit is in place before the services start.
void FiveAtMost(TextHost* host) {
  host->max_length = 5;
}

TEST(TextClipboardTest, TheMaximumLengthCutsTypingAndPasting) {
  auto host = StartHost(0, kBox, &FiveAtMost);
  host->Focus();
  Type(L"abcdefg");
  EXPECT_EQ(L"abcde", host->Text());
  // Five of the seven keys fit; 'f' and 'g' are refused with one notice each.
  EXPECT_EQ(2, host->notices_of(EN_MAXTEXT));
  // Over a selection only what fits the rest goes in.
  Press({VK_HOME});
  // The two moves select "ab". X replaces both and leaves four characters, Y makes five, and Z is
  // refused, which brings the third notice.
  Press({VK_SHIFT, VK_RIGHT});
  Press({VK_SHIFT, VK_RIGHT});
  Type(L"XYZ");
  EXPECT_EQ(L"XYcde", host->Text());
  EXPECT_EQ(3, host->notices_of(EN_MAXTEXT));
  PutOnClipboard(L"123456");
  Press({VK_END});
  Press({VK_CONTROL, 'V'});
  // The story is already full and nothing is selected, so none of the six characters goes in. The
  // whole paste raises one notice, not one for each character.
  EXPECT_EQ(L"XYcde", host->Text());
  EXPECT_EQ(4, host->notices_of(EN_MAXTEXT));
  // Text set by the program is cut silently.
  host->SetText(L"0123456789");
  EXPECT_EQ(L"01234", host->Text());
  EXPECT_EQ(4, host->notices_of(EN_MAXTEXT));
  // A new maximum counts from when the host says so.
  host->max_length = 6;
  host->SetBits(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
  Press({VK_END});
  // The story holds five characters at this point, so one more reaches the new limit of six
  // exactly.
  Type(L"5");
  EXPECT_EQ(L"012345", host->Text());
}

// The clipboard is filled with a different text first, so that a cut which wrongly copied would
// show up as "fixed" there.
TEST(TextClipboardTest, ReadOnlyTextTakesNoEditsButIsCopied) {
  auto host = StartHost(TXTBIT_READONLY);
  host->SetText(L"fixed");
  PutOnClipboard(L"pasted");
  host->Focus();
  Type(L"x");
  Press({VK_BACK});
  Press({VK_DELETE});
  Press({VK_CONTROL, 'V'});
  Press({VK_CONTROL, 'A'});
  Press({VK_CONTROL, 'X'});
  EXPECT_EQ(L"fixed", host->Text());
  // The refused cut must leave the clipboard alone as well as the text.
  EXPECT_EQ(L"pasted", ClipboardText());
  Press({VK_CONTROL, 'C'});
  EXPECT_EQ(L"fixed", ClipboardText());
  ITextSelection* selection = nullptr;
  host->document()->GetSelection(&selection);
  // S_FALSE is a success code, so the tests compare the exact value; a SUCCEEDED check would also
  // pass for editable text.
  EXPECT_EQ(S_FALSE, selection->CanEdit(nullptr));
  EXPECT_EQ(S_FALSE, selection->CanPaste(nullptr, 0, nullptr));
  // Calls through the object model are refused with an error, where the keys above simply do
  // nothing.
  EXPECT_EQ(E_ACCESSDENIED, selection->Delete(tomCharacter, 1, nullptr));
  EXPECT_EQ(E_ACCESSDENIED, selection->Paste(nullptr, 0));
  selection->Release();
  EXPECT_EQ(L"fixed", host->Text());
}

TEST(TextClipboardTest, APasswordNeverReachesTheClipboard) {
  auto host = StartHost(TXTBIT_USEPASSWORD);
  host->Focus();
  Type(L"secret");
  // Set after typing and before the copy and cut keys, this text must still be there afterwards if
  // neither key wrote to the clipboard.
  PutOnClipboard(L"keep");
  Press({VK_CONTROL, 'A'});
  Press({VK_CONTROL, 'C'});
  Press({VK_CONTROL, 'X'});
  EXPECT_EQ(L"keep", ClipboardText());
  // The refused cut must not delete the text either.
  EXPECT_EQ(L"secret", host->Text());
  ITextSelection* selection = nullptr;
  host->document()->GetSelection(&selection);
  EXPECT_EQ(E_ACCESSDENIED, selection->Copy(nullptr));
  EXPECT_EQ(E_ACCESSDENIED, selection->Cut(nullptr));
  selection->Release();
}

// Trades text with a separate process in both directions, first on a single line and then with
// line breaks. Input and selection changes arrive asynchronously, so the steps that depend on them
// pump until the effect is visible.
TEST(TextClipboardTest, AnotherProgramPastesWhatWasCopiedAndBack) {
  // A nonzero status means the shell did not find the command, so the test is skipped and does not
  // fail.
  if (system("command -v xclip >/dev/null") != 0)
    GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
  test_support::RunOnDisplayBackend(test_support::DisplayBackend::kX11, {}, [] {
    auto host = StartHost(0, RECT{100, 100, 400, 130});
    test_support::Person person;
    // The point lies inside the host's rectangle, so the click is what gives it the focus.
    person.Click(110, 115);
    ASSERT_TRUE(
        TextHost::PumpUntil([&] { return GetFocus() == host->hwnd(); }));
    person.Type(L"Copy me");
    ASSERT_TRUE(
        TextHost::PumpUntil([&] { return host->Text() == L"Copy me"; }));
    person.Key(VK_CONTROL, true);
    person.Key('A', true);
    person.Key('A', false);
    person.Key('C', true);
    person.Key('C', false);
    person.Key(VK_CONTROL, false);
    ASSERT_TRUE(
        TextHost::PumpUntil([] { return ClipboardText() == L"Copy me"; }));
    EXPECT_EQ("Copy me", test_support::CommandOutput(
                             "xclip -o -selection clipboard -t UTF8_STRING"));

    std::string file = std::string(getenv("TMPDIR")) + "/pasted";
    // The escapes are the UTF-8 bytes of the two Chinese characters expected below, three bytes
    // each.
    ASSERT_TRUE(test_support::WriteFileBytes(
        file, std::string("pasted \xe9\x9f\xb3\xe4\xb9\x90")));
    // xclip stays in the background to serve the selection. With its output redirected it does not
    // hold the caller's stream open.
    test_support::CommandOutput(
        "xclip -i -selection clipboard -t UTF8_STRING " + file +
        " >/dev/null 2>&1");
    ASSERT_TRUE(
        TextHost::PumpUntil([] { return ClipboardText() == L"pasted 音乐"; }));
    // The text is still selected from the earlier Ctrl+A, so End is needed for the paste to append
    // and not replace.
    person.Key(VK_END, true);
    person.Key(VK_END, false);
    person.Key(VK_CONTROL, true);
    person.Key('V', true);
    person.Key('V', false);
    person.Key(VK_CONTROL, false);
    EXPECT_TRUE(TextHost::PumpUntil([&] {
      return host->Text() == L"Copy mepasted 音乐";
    })) << testing::PrintToString(host->Text());

    // Lines cross with the desktop's line ends.
    auto lines = StartHost(kWrapped, RECT{100, 200, 400, 300});
    lines->SetText(L"a\r\nb");
    ITextSelection* selection = nullptr;
    lines->document()->GetSelection(&selection);
    // The CR LF was stored as one mark, so the whole story is three characters long.
    selection->SetRange(0, 3);
    EXPECT_EQ(S_OK, selection->Copy(nullptr));
    // The other program sees a bare LF, although the clipboard calls in this process use CR LF.
    EXPECT_EQ("a\nb", test_support::CommandOutput(
                          "xclip -o -selection clipboard -t UTF8_STRING"));
    ASSERT_TRUE(test_support::WriteFileBytes(file, std::string("x\ny")));
    test_support::CommandOutput(
        "xclip -i -selection clipboard -t "
        "UTF8_STRING " +
        file + " >/dev/null 2>&1");
    // In the other direction, the bare LF written by xclip is read here as CR LF.
    ASSERT_TRUE(
        TextHost::PumpUntil([] { return ClipboardText() == L"x\r\ny"; }));
    // The selection still covers the whole old text, so the paste replaces it.
    EXPECT_EQ(S_OK, selection->Paste(nullptr, 0));
    EXPECT_EQ(L"x\ry", lines->Text());
    selection->Release();
  });
}

}  // namespace
}  // namespace richedit
}  // namespace platform
