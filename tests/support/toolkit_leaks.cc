// Linked by the test binaries that show real web pages. The toolkit and the
// engine stay started for the whole process (GTK cannot be torn down): their
// state, and what the loader keeps for the modules they bring, is left at
// exit on purpose. LeakSanitizer's tracer faults reading the thread-local
// storage of the toolkit's threads, so it leaves that out in these binaries;
// what other libraries keep only there (OpenSSL's per-thread state) is then
// passed over too.

#include "support/toolkit_suppressions.h"

extern "C" const char* __lsan_default_options() {
  return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions() {
  return test_support::ToolkitLeakSuppressions();
}
