/*
 * Builds the adapter's class name from a type and writes the construction and destruction records
 * that carry it.
 */
#include "common/singleton_adapter.h"

#include <cxxabi.h>
#include <stdlib.h>

#include <memory>
#include <regex>

#include "base/utf_string_conversions.h"
#include "common/log_output.h"

namespace qirvo {
namespace internal {

std::wstring SingletonClassName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates with malloc, hence free as the deleter. If it fails, the raw type name
  // is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // The class name is the text before the last "::" of the static member's
  // qualified name.
  std::wstring qualified =
      L"SingletonAdapter<class " + UTF8ToWide(name) + L">::__className";
  // Greedy, so the group reaches to the last scope: "SingletonAdapter<class a::B>::__className"
  // gives "SingletonAdapter<class a::B>", keeping the inner "::".
  static const std::wregex kBeforeLastScope(L"(.+)::");
  std::wsmatch match;
  if (!std::regex_search(qualified, match, kBeforeLastScope))
    return std::wstring();
  return match[1].str();
}

void LogSingletonEvent(int line,
                       const std::type_info& type,
                       const wchar_t* event) {
  if (!IsLogEnabled())
    return;
  // The file name is a fixed label without extension, matching the fixed record lines.
  const LogPosition position = {0, L"common/SingletonAdapter", line};
  WriteLog(position, L"%s %s", SingletonClassName(type).c_str(), event);
}

}  // namespace internal
}  // namespace qirvo
