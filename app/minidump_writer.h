// Writes a minidump of the crashing thread in the standard layout (header,
// stream directory; system information, the thread with its context and
// stack, the exception, the modules, the memory list and the process's
// memory map) with nothing but write(2) and fixed buffers, so that it runs
// inside a signal handler. Only the crashing thread is recorded: the others
// cannot be stopped safely from here.

#ifndef APP_MINIDUMP_WRITER_H_
#define APP_MINIDUMP_WRITER_H_

#include <stdint.h>
#include <sys/types.h>
#include <ucontext.h>

// True when the dump was written to |fd|. |context| is the crashing
// thread's register state.
bool WriteMinidumpToFd(int fd,
                       const ucontext_t* context,
                       uint32_t exception_code,
                       uint64_t exception_address,
                       pid_t thread_id);

#endif  // APP_MINIDUMP_WRITER_H_
