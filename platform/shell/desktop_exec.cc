/*
 * Builds the Exec text one argument at a time: split, convert to UTF-8, recode percent signs, then
 * quote, in that order because splitting consumes the command line's own quotes.
 */
#include "platform/shell/desktop_exec.h"

#include <vector>

#include "platform/kernel/text.h"
#include "platform/shell/command_line_split.h"

namespace platform {
namespace shell {

namespace {

// Characters that make an Exec argument need double quotes.
const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";

std::string QuoteArgument(const std::string& arg) {
  // An empty argument is quoted too, since it would otherwise vanish from the line; a$b comes out
  // as "a\$b".
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string::npos)
    return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string ExecFromCommandLine(const std::wstring& command_line) {
  std::string exec;
  for (const std::wstring& wide : SplitCommandLine(command_line)) {
    std::string arg = platform::kernel::WideToUtf8(wide);
    std::string coded;
    for (size_t i = 0; i < arg.size(); ++i) {
      // The pair must be tested before a lone percent sign: --Open=%1 gives --Open=%f, while 100%
      // gives 100%%.
      if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '1') {
        coded += "%f";
        ++i;
      } else if (arg[i] == '%') {
        coded += "%%";
      } else {
        coded += arg[i];
      }
    }
    if (!exec.empty())
      exec += ' ';
    exec += QuoteArgument(coded);
  }
  return exec;
}

std::wstring ProgramOfCommandLine(const std::wstring& command_line) {
  std::vector<std::wstring> args = SplitCommandLine(command_line);
  return args.empty() ? std::wstring() : args[0];
}

}  // namespace shell
}  // namespace platform
