// Splits a command line the way the platform's programs receive it: blanks
// separate arguments, double quotes group, a backslash escapes a quote.

#ifndef PLATFORM_SHELL_COMMAND_LINE_SPLIT_H_
#define PLATFORM_SHELL_COMMAND_LINE_SPLIT_H_

#include <string>
#include <vector>

namespace platform {
namespace shell {

std::vector<std::wstring> SplitCommandLine(const std::wstring& text);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_COMMAND_LINE_SPLIT_H_
