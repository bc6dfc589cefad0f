// ChooseColorW: a person picks colours in the layer's own dialog on each
// backend, or the tests' handler answers.

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "platform/commdlg.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/shell/color_picker.h"
#include "platform/window_manager.h"
#include "support/display_backend.h"

namespace platform {
namespace shell {
namespace {

using test_support::DisplayBackend;

// What the person does once the dialog is up: the test's steps run from a
// message the dialog's loop dispatches.
std::function<void(HWND dialog)>* g_steps = nullptr;

// Whether the steps' time ran out before the dialog closed.
bool g_timed_out = false;

LRESULT CALLBACK StepsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Looked up anew for each message, since this procedure also runs while no dialog is up.
  HWND dialog = FindWindowW(kColorPickerClass, nullptr);
  if (msg == WM_USER && g_steps) {
    EXPECT_TRUE(dialog);
    if (dialog) {
      // The person starts once the dialog is on the screen.
      POINT swatch = ColorPickerLayout::BasicSwatch(18);
      ClientToScreen(dialog, &swatch);
      COLORREF color = BasicColor(18);
      // A COLORREF holds red in its low byte and the screen pixel holds it in the high one, so the
      // channels are put in the other order.
      uint32_t rgb =
          (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
      EXPECT_EQ(rgb, test_support::AwaitScreenPixel(swatch.x, swatch.y, rgb));
      (*g_steps)(dialog);
    }
  }
  if (msg == WM_TIMER && dialog) {
    // A step that went astray fails the test instead of leaving the
    // dialog open for ever.
    g_timed_out = true;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Runs ChooseColorW with |steps| as the person's part; its answer.
HWND MakeWindow(DWORD style, RECT rect) {
  // A second registration under the same name would fail, and the tests make several windows of
  // this class.
  static bool registered = false;
  if (!registered) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = StepsProc;
    cls.lpszClassName = L"ChooseColorSteps";
    RegisterClassW(&cls);
    registered = true;
  }
  return CreateWindowExW(0, L"ChooseColorSteps", L"", style, rect.left,
                         rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, nullptr, nullptr, nullptr,
                         nullptr);
}

// ChooseColorW returns only once its dialog has closed, so the steps are queued beforehand. The
// posted WM_USER waits in the thread's queue until the dialog's loop dispatches it to StepsProc,
// which runs them.
BOOL Choose(CHOOSECOLORW* cc, std::function<void(HWND dialog)> steps) {
  HWND stepper = MakeWindow(WS_POPUP, {0, 0, 1, 1});
  // Points at this function's own parameter, so it is reset before the return.
  g_steps = &steps;
  g_timed_out = false;
  PostMessageW(stepper, WM_USER, 0, 0);
  // The steps get 60 seconds; after that StepsProc closes the dialog and the expectation below
  // fails.
  SetTimer(stepper, 1, 60000, nullptr);
  BOOL chosen = ChooseColorW(cc);
  KillTimer(stepper, 1);
  EXPECT_FALSE(g_timed_out);
  g_steps = nullptr;
  DestroyWindow(stepper);
  return chosen;
}

POINT OnScreen(HWND dialog, POINT client) {
  ClientToScreen(dialog, &client);
  return client;
}

POINT Centre(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

using ColorPickerOnEachBackend = testing::TestWithParam<DisplayBackend>;

TEST_P(ColorPickerOnEachBackend, APersonPicksAndKeepsColours) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [] {
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE, {300, 200, 700, 500});
    ASSERT_TRUE(owner);
    // lpCustColors has to point at sixteen colours, the number ChooseColorW copies for a handler.
    COLORREF custom[16];
    for (COLORREF& c : custom)
      c = RGB(255, 255, 255);
    // One colour that differs from the white ones shows that the dialog displays the caller's
    // colours and hands them back in place.
    custom[1] = RGB(10, 20, 30);
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.lpCustColors = custom;
    test_support::Person person;

    // A basic colour, kept as the first custom one, then OK by Return.
    bool owner_enabled = true;
    ASSERT_TRUE(Choose(&cc, [&](HWND dialog) {
      // Read from within the steps because the owner is disabled only while the dialog is up.
      owner_enabled = IsWindowEnabled(owner) != FALSE;
      POINT kept = OnScreen(dialog, ColorPickerLayout::CustomSwatch(1));
      // RGB(10, 20, 30) as a screen pixel: 0x0A red, 0x14 green, 0x1E blue.
      EXPECT_EQ(0x0A141Eu,
                test_support::AwaitScreenPixel(kept.x, kept.y, 0x0A141E));
      POINT basic = OnScreen(dialog, ColorPickerLayout::BasicSwatch(18));
      person.Click(basic.x, basic.y);
      POINT add = OnScreen(dialog, Centre(ColorPickerLayout::kAdd));
      person.Click(add.x, add.y);
      person.Key(VK_RETURN, true);
      person.Key(VK_RETURN, false);
    }));
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(BasicColor(18), cc.rgbResult);
    // The added colour took the first custom place, and the one in the second stayed.
    EXPECT_EQ(BasicColor(18), custom[0]);
    EXPECT_EQ(RGB(10, 20, 30), custom[1]);

    // Any colour: the field's top left is full red; the preview shows it.
    ASSERT_TRUE(Choose(&cc, [&](HWND dialog) {
      POINT red = OnScreen(dialog, {ColorPickerLayout::kField.left,
                                    ColorPickerLayout::kField.top});
      person.Click(red.x, red.y);
      POINT preview = OnScreen(dialog, Centre(ColorPickerLayout::kPreview));
      // Waiting for the preview makes sure that the click on the field has taken effect before OK
      // is clicked.
      EXPECT_EQ(0xFF0000u,
                test_support::AwaitScreenPixel(preview.x, preview.y, 0xFF0000));
      POINT ok = OnScreen(dialog, Centre(ColorPickerLayout::kOk));
      person.Click(ok.x, ok.y);
    }));
    EXPECT_EQ(RGB(255, 0, 0), cc.rgbResult);

    // Escape cancels and leaves the result.
    EXPECT_FALSE(Choose(&cc, [&](HWND dialog) {
      // Another colour is picked before Escape, so an unchanged rgbResult shows that the cancel
      // dropped the pick. It still holds the red of the dialog before.
      POINT basic = OnScreen(dialog, ColorPickerLayout::BasicSwatch(3));
      person.Click(basic.x, basic.y);
      person.Key(VK_ESCAPE, true);
      person.Key(VK_ESCAPE, false);
    }));
    // Zero tells a cancel from a refusal, which also returns FALSE.
    EXPECT_EQ(0u, CommDlgExtendedError());
    EXPECT_EQ(RGB(255, 0, 0), cc.rgbResult);
    EXPECT_FALSE(FindWindowW(kColorPickerClass, nullptr));
    DestroyWindow(owner);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         ColorPickerOnEachBackend,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

TEST(ChooseColorTest, TheHandlerAnswersAndRefusalsAreDocumented) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof(cc);
  cc.lpCustColors = custom;
  cc.rgbResult = RGB(1, 2, 3);
  cc.Flags = CC_RGBINIT;
  // The handler below is passed as a plain function pointer and so cannot capture; it reports what
  // it saw through the context pointer.
  struct Seen {
    COLORREF initial;
  } seen = {};
  PlatformSetColorChooserHandler(
      [](HWND, COLORREF* color, COLORREF* colors, void* context) -> BOOL {
        // CC_RGBINIT is set, so the colour comes in as rgbResult, RGB(1, 2, 3); without the flag
        // it would be 0.
        static_cast<Seen*>(context)->initial = *color;
        *color = RGB(9, 8, 7);
        // The last of the sixteen, to show that the whole array is copied back.
        colors[15] = RGB(4, 5, 6);
        return TRUE;
      },
      &seen);
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(RGB(1, 2, 3), seen.initial);
  EXPECT_EQ(RGB(9, 8, 7), cc.rgbResult);
  EXPECT_EQ(RGB(4, 5, 6), custom[15]);
  // The handler is shared by the whole process and its context is a local here, so it is taken out
  // before this test ends.
  PlatformSetColorChooserHandler(nullptr, nullptr);

  // Each row breaks one rule and keeps the other fields valid, so the error can only come from the
  // check it names.
  const struct {
    const char* name;
    DWORD size;
    COLORREF* colors;
    DWORD flags;
    DWORD error;
  } refusals[] = {
      {"size", 36, custom, 0, CDERR_STRUCTSIZE},
      {"no custom colours", sizeof(cc), nullptr, 0, CDERR_INITIALIZATION},
      {"a hook", sizeof(cc), custom, CC_ENABLEHOOK, CDERR_DIALOGFAILURE},
  };
  // No handler is installed now, and these calls return before the picker would open, so the loop
  // needs no person to close a dialog.
  for (const auto& r : refusals) {
    CHOOSECOLORW bad = {};
    bad.lStructSize = r.size;
    bad.lpCustColors = r.colors;
    bad.Flags = r.flags;
    EXPECT_FALSE(ChooseColorW(&bad)) << r.name;
    EXPECT_EQ(r.error, CommDlgExtendedError()) << r.name;
  }
}

}  // namespace
}  // namespace shell
}  // namespace platform
