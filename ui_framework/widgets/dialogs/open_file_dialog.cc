#include "ui_framework/widgets/dialogs/open_file_dialog.h"

#include "platform/commdlg.h"
#include "ui_framework/core/windows/modal_hooks.h"

namespace velk_ui {

namespace {

// The result buffer's length in characters: room for thousands of names.
constexpr size_t kResultLength = 0x200000;

}  // namespace

std::vector<std::wstring> OpenFileDialog::Show(
    const OpenFileDialogOptions& options,
    HWND owner) {
  std::vector<wchar_t> buffer(kResultLength, L'\0');
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = options.filter.c_str();
  ofn.nFilterIndex = 1;
  if (!options.title.empty())
    ofn.lpstrTitle = options.title.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
              OFN_ALLOWMULTISELECT;
  void* token = CallEnterModalHook();
  BOOL chosen = GetOpenFileNameW(&ofn);
  CallLeaveModalHook(token);
  if (!chosen)
    return {};
  // The answer always ends in a double terminator.
  buffer[buffer.size() - 1] = L'\0';
  buffer[buffer.size() - 2] = L'\0';
  return ParseResult(buffer.data());
}

std::vector<std::wstring> OpenFileDialog::ParseResult(const wchar_t* buffer) {
  // The items up to the double terminator, each with the U+0000 after it
  // made the separator. A name may hold '*' on this platform's file
  // systems, so U+0000 itself separates.
  std::wstring items;
  const wchar_t* at = buffer;
  while (*at) {
    std::wstring item = at;
    items += item;
    items += L'\0';
    at += item.size() + 1;
  }
  std::vector<std::wstring> parts = MakeSeparator(items, L'\0');
  std::vector<std::wstring> paths;
  if (parts.size() < 2)
    return paths;
  if (parts.size() == 2) {
    paths.push_back(parts[0]);
    return paths;
  }
  const std::wstring& folder = parts[0];
  for (size_t i = 1; i + 1 < parts.size(); ++i)
    paths.push_back(folder + (folder.back() == L'/' ? L"" : L"/") + parts[i]);
  return paths;
}

std::vector<std::wstring> OpenFileDialog::MakeSeparator(
    const std::wstring& text,
    wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    if (end == std::wstring::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace velk_ui
