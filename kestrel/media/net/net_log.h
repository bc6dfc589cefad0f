// The network stream engine's log: messages on the standard error stream,
// printed when their level (masked with 15) is at most the fixed verbosity.

#ifndef KESTREL_MEDIA_NET_NET_LOG_H_
#define KESTREL_MEDIA_NET_NET_LOG_H_

enum {
  MSGL_NORMAL = 1,
  MSGL_VERBOSE = 2,
  MSGL_TRACE = 3,
  // An error prints at every verbosity that prints normal output.
  MSGL_ERROR = 16 + 1,
};

void print_message(int level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "|text|: <text of the last socket or system error>\n", always printed.
void print_system_error(const char* text);

#endif  // KESTREL_MEDIA_NET_NET_LOG_H_
