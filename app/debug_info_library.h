// The debug information library, loaded when a crash is reported (by the
// reporter program, or by the crashed process's copy when the reporter is
// missing), so that the program's start never maps it nor the compression
// libraries it brings along.

#ifndef APP_DEBUG_INFO_LIBRARY_H_
#define APP_DEBUG_INFO_LIBRARY_H_

#include <elfutils/libdwfl.h>

#include "base/library_table.h"

#define APP_DWFL_FUNCTIONS(X)     \
  X(dwfl_begin)                   \
  X(dwfl_end)                     \
  X(dwfl_report_begin)            \
  X(dwfl_report_end)              \
  X(dwfl_linux_proc_report)       \
  X(dwfl_linux_proc_find_elf)     \
  X(dwfl_standard_find_debuginfo) \
  X(dwfl_addrmodule)              \
  X(dwfl_module_addrname)         \
  X(dwfl_module_getsrc)           \
  X(dwfl_lineinfo)                \
  X(dwfl_module_nextcu)           \
  X(dwarf_haspc)                  \
  X(dwarf_getsrc_die)             \
  X(dwarf_linesrc)                \
  X(dwarf_lineno)

struct DebugInfoLibrary {
  // Loaded on the first call and kept; null when it cannot be had (the
  // report then names no functions).
  static const DebugInfoLibrary* Get();

  APP_DWFL_FUNCTIONS(BASE_LIBRARY_FUNCTION)
};

#endif  // APP_DEBUG_INFO_LIBRARY_H_
