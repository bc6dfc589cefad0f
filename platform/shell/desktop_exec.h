// The Exec line of a desktop entry for a command line the platform's
// programs register (a Run value, a shell open command).

#ifndef PLATFORM_SHELL_DESKTOP_EXEC_H_
#define PLATFORM_SHELL_DESKTOP_EXEC_H_

#include <string>
#include "platform/types.h"

namespace platform {
namespace shell {

// Splits |command_line| as the program would receive it and quotes each
// argument by the desktop entry rules; "%1" (the file being opened) becomes
// the field code %f and any other '%' is doubled. The result is UTF-8 text
// before the string escapes of EscapeDesktopString.
PLATFORM_EXPORT_FOR_TESTING std::string ExecFromCommandLine(
    const std::wstring& command_line);

// The program a command line starts (its first argument), or empty.
std::wstring ProgramOfCommandLine(const std::wstring& command_line);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_DESKTOP_EXEC_H_
