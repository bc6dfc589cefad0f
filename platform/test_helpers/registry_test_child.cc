// A second process for the registry tests. Commands (key below HKCU):
//
//   set <key> <name> <text>   stores a REG_SZ value, exit 0
//   get <key> <name>          prints the REG_SZ value, or "missing" (exit 1)
//   loop <key>                for i = 1, 2, ...: stores "text" = "v<i>",
//                             then "counter" = i (REG_DWORD), then prints i;
//                             runs until killed

#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/registry.h"

namespace {

std::wstring Wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p)
    out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

LSTATUS SetText(HKEY key, const std::wstring& name, const std::wstring& text) {
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  std::string command = argv[1];
  std::wstring path = Wide(argv[2]);
  HKEY key = nullptr;
  if (command == "get") {
    if (argc < 4 || RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ,
                                  &key) != ERROR_SUCCESS) {
      printf("missing\n");
      return 1;
    }
    WCHAR buffer[256];
    DWORD size = 256 * 2;
    DWORD type = 0;
    if (RegQueryValueExW(key, Wide(argv[3]).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      printf("missing\n");
      return 1;
    }
    std::wstring text(buffer, size / 2);
    while (!text.empty() && text.back() == 0)
      text.pop_back();
    for (wchar_t c : text)
      putchar(static_cast<int>(c));  // the tests use ASCII
    putchar('\n');
    return 0;
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return 2;
  }
  if (command == "set") {
    if (argc < 5)
      return 2;
    return SetText(key, Wide(argv[3]), Wide(argv[4])) == ERROR_SUCCESS ? 0 : 2;
  }
  if (command == "loop") {
    for (DWORD i = 1;; ++i) {
      if (SetText(key, L"text", L"v" + std::to_wstring(i)) != ERROR_SUCCESS)
        return 2;
      if (RegSetValueExW(key, L"counter", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&i),
                         sizeof(i)) != ERROR_SUCCESS) {
        return 2;
      }
      printf("%u\n", i);
      fflush(stdout);
    }
  }
  return 2;
}
