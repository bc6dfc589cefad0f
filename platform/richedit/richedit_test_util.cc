/*
 * Drives a text host the way a user would and measures text independently of the code under test.
 * The input helpers send keys and then pump, so a test can check the host's state right after they
 * return. The measuring helpers build a short-lived DC with a font of their own, which has to
 * match the host's for the numbers to be comparable.
 */
#include "platform/richedit/richedit_test_util.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "support/clipboard_keys.h"

namespace platform {
namespace richedit {

std::unique_ptr<test_support::TextHost> StartHost(
    DWORD bits,
    const RECT& rect,
    void (*prepare)(test_support::TextHost*)) {
  auto host = std::make_unique<test_support::TextHost>(rect, bits);
  // |prepare| runs before Start, so the services see its settings from their first query.
  if (prepare)
    prepare(host.get());
  EXPECT_TRUE(host->Start());
  return host;
}

void Press(std::initializer_list<UINT> keys) {
  test_support::PressChord(keys);
  test_support::TextHost::Pump();
}

void Type(const wchar_t* text) {
  EXPECT_TRUE(PlatformHeadlessType(text));
  test_support::TextHost::Pump();
}

namespace {

// A DC with the test host's font: 12 pixels of its face.
class FontDc {
 public:
  FontDc() {
    dc_ = CreateCompatibleDC(nullptr);
    LOGFONTW logfont = {};
    logfont.lfHeight = -12;
    logfont.lfWeight = FW_NORMAL;
    wcscpy(logfont.lfFaceName, L"微软雅黑");
    font_ = CreateFontIndirectW(&logfont);
    previous_ = SelectObject(dc_, font_);
  }
  ~FontDc() {
    // The old font goes back in first, because a GDI object should not be deleted while it is
    // selected into a DC.
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

}  // namespace

int TextWidth(const std::wstring& text) {
  FontDc font;
  SIZE size = {};
  GetTextExtentPoint32W(font.dc(), text.c_str(), static_cast<int>(text.size()),
                        &size);
  return size.cx;
}

int LineHeight() {
  FontDc font;
  TEXTMETRICW metrics = {};
  GetTextMetricsW(font.dc(), &metrics);
  return metrics.tmHeight;
}

std::vector<LONG> LineStarts(ITextDocument* document) {
  std::vector<LONG> starts;
  ITextRange* range = nullptr;
  document->Range(0, 0, &range);
  LONG at = 0, length = 0;
  range->GetStoryLength(&length);
  starts.push_back(0);
  // Position 0 is already recorded, so the loop adds only later starts. It ends when the range can
  // move no further or lands at or past the story's length, which is not counted as a line.
  while (range->Move(tomLine, 1, nullptr) == S_OK) {
    range->GetStart(&at);
    if (at >= length)
      break;
    starts.push_back(at);
  }
  range->Release();
  return starts;
}

}  // namespace richedit
}  // namespace platform
