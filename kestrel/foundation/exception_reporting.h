// The library's exception reporting. A hardware fault ends the process
// here (the crash handler reports it), so what the worker tasks still
// catch at their borders (demuxing, delivery, the network download) is what
// a library threw: a reader's exception, a failed allocation. Each border
// hands it to CreateExceptionRecord, which wraps it into an ExceptionRecord
// for the listener registered with the library; without one the exception
// is dropped, and the task goes on as its border decides.

#ifndef KESTREL_FOUNDATION_EXCEPTION_REPORTING_H_
#define KESTREL_FOUNDATION_EXCEPTION_REPORTING_H_

#include <stdint.h>

#include <exception>
#include <string>

struct ExceptionRecord {
  // A structured exception's code and address; 0 and null for an exception
  // a library threw.
  uint32_t code = 0;
  const void* address = nullptr;
  // The exception's own text.
  std::string what;
  // The name of the thread whose task caught it (empty when unnamed).
  std::string thread;
};

class ExceptionListener {
 public:
  // On the thread that caught the exception, under the registration lock:
  // it must not register or unregister a listener.
  virtual void OnException(const ExceptionRecord& record) = 0;

 protected:
  virtual ~ExceptionListener() = default;
};

// Registers |listener| (null: none) and returns the one it replaces. Once
// this returns, the replaced listener is no longer called.
ExceptionListener* SetExceptionListener(ExceptionListener* listener);

// Reports |caught| to the registered listener; -1, what a border counts the
// interrupted work as.
int CreateExceptionRecord(const std::exception& caught);

#endif  // KESTREL_FOUNDATION_EXCEPTION_REPORTING_H_
