#include "kestrel/media/net/net_log.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

// Normal output and errors; verbose output and protocol traces stay silent.
constexpr int kVerbosity = 1;

}  // namespace

void print_message(int level, const char* format, ...) {
  if ((level & 15) > kVerbosity)
    return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fflush(stderr);
}

void print_system_error(const char* text) {
  const int error = errno;
  fprintf(stderr, "%s: %s\n", text, strerror(error));
  fflush(stderr);
}
