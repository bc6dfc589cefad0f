// Reports a crash of the program: a minidump in the current folder and a
// ".txt" report beside the program, both named "<device id>-yymmddhhmmss",
// then starts the uploader "crashupload.exe" from the program's folder when
// it is installed (else the files stay where they are).
//
// Taken by the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), on
// an alternate signal stack so that a stack overflow still reports, and by
// the C++ runtime's terminate, pure-call and allocation-failure handlers.
// One report per process: a thread that crashes while the first report is
// being written waits for the process to end. SIGTERM is a normal request
// to end on this system and is left alone.
//
// Inside the handler only async-signal-safe work runs: the stack walk and
// the dump. The symbols and the report are made by the reporter program
// beside the program (crash_reporter.h), started from a forked copy, while
// the crashed process waits for it (at most a minute). Without the
// reporter the copy reports itself.
//
// Ending: a fault ends the process by its signal; abort, terminate, a pure
// call and an allocation failure end it with exit code -1 at once (no exit
// handlers or static destructors run while other threads go on).

#ifndef APP_CRASH_HANDLER_H_
#define APP_CRASH_HANDLER_H_

#include <string>

// |device_guid| names the files. Installs once; later calls do nothing.
void InstallCrashHandlers(const std::wstring& device_guid);
// Puts back the signal dispositions and handlers that were in place.
void RestoreExceptionFilter();

#endif  // APP_CRASH_HANDLER_H_
