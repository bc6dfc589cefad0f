// Text another program holds on the display's clipboard, as the X11 backend
// converts its UTF8_STRING answer, pasted through the clipboard calls and
// copied back out: the pasted block ends in its terminator with CR LF line
// ends, and what other programs are then offered reads back the same.

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "platform/backend/window_backend.h"
#include "platform/clipboard.h"
#include "platform/kernel.h"

namespace {

using platform::backend::ClipboardOffer;

// The conversions the backend makes of the selection's UTF8_STRING, through
// the same code page calls.
std::wstring FromUtf8(const std::string& bytes) {
  const int count = MultiByteToWideChar(
      CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(count > 0 ? count : 0, L'\0');
  if (count > 0) {
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                        static_cast<int>(bytes.size()), &text[0], count);
  }
  return text;
}

std::string ToUtf8(const std::wstring& text) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                        static_cast<int>(text.size()), nullptr,
                                        0, nullptr, nullptr);
  std::string bytes(count > 0 ? count : 0, '\0');
  if (count > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        &bytes[0], count, nullptr, nullptr);
  }
  return bytes;
}

class OtherProgram : public platform::backend::WindowBackend {
 public:
  const char* name() const override { return "fuzz"; }
  void WindowCreated(const platform::backend::WindowPresentation&) override {}
  void WindowDestroyed(HWND) override {}
  void WindowTitleChanged(HWND, const std::wstring&) override {}
  void WindowStyleChanged(HWND, DWORD, DWORD) override {}
  bool ClipboardOfOthers(ClipboardOffer* offer) override {
    if (!holds_)
      return false;
    offer->has_text = true;
    offer->text = FromUtf8(bytes_);
    return true;
  }
  void ClipboardOffered(const ClipboardOffer& offer) override {
    holds_ = false;
    offered_ = offer;
  }

  void Hold(const uint8_t* data, size_t size) {
    bytes_.assign(reinterpret_cast<const char*>(data), size);
    holds_ = true;
    offered_ = ClipboardOffer();
  }
  const ClipboardOffer& offered() const { return offered_; }

 private:
  std::string bytes_;
  bool holds_ = false;
  ClipboardOffer offered_;
};

// The pasted text, or a trap when the block is not a terminated text with
// CR LF line ends.
std::wstring Pasted() {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block)
    __builtin_trap();
  const size_t count = GlobalSize(block) / sizeof(WCHAR);
  const auto* chars = static_cast<const WCHAR*>(GlobalLock(block));
  const size_t length = wcsnlen(chars, count);
  if (length == count)
    __builtin_trap();
  std::wstring text(chars, length);
  GlobalUnlock(block);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
      __builtin_trap();
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OtherProgram* other = [] {
    auto* made = new OtherProgram;
    platform::backend::SetWindowBackendForTesting(made);
    return made;
  }();
  other->Hold(data, size);
  if (!OpenClipboard(nullptr))
    __builtin_trap();
  const std::wstring pasted = Pasted();
  // Copied back as the program copies a text.
  EmptyClipboard();
  const size_t bytes = (pasted.size() + 1) * sizeof(WCHAR);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  memcpy(GlobalLock(copy), pasted.c_str(), bytes);
  GlobalUnlock(copy);
  if (!SetClipboardData(CF_UNICODETEXT, copy))
    __builtin_trap();
  CloseClipboard();
  const ClipboardOffer& offered = other->offered();
  if (!offered.has_text)
    __builtin_trap();
  // Other programs get the desktop's line ends.
  std::wstring expected;
  for (size_t i = 0; i < pasted.size(); ++i) {
    if (pasted[i] == L'\r' && i + 1 < pasted.size() && pasted[i + 1] == L'\n')
      continue;
    expected.push_back(pasted[i]);
  }
  if (offered.text != expected)
    __builtin_trap();
  // The UTF8_STRING the backend answers with reads back as the text.
  if (FromUtf8(ToUtf8(offered.text)) != offered.text)
    __builtin_trap();
  return 0;
}
