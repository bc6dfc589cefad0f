// The FFT library, loaded when the spectrum is first computed, so that a
// process that never shows one never maps it. Its header gives the types
// only; every function is called through this table (kiss_fftr_free is
// the C library's free under a macro, no function of the library).

#ifndef KESTREL_ENGINE_ASP_KISSFFT_LIBRARY_H_
#define KESTREL_ENGINE_ASP_KISSFFT_LIBRARY_H_

#include <kiss_fftr.h>

#define KESTREL_KISSFFT_FUNCTIONS(X) \
  X(kiss_fftr)                       \
  X(kiss_fftr_alloc)

#define KESTREL_KISSFFT_FUNCTION(name) decltype(&::name) name = nullptr;

struct KissFftLibrary {
  // Loaded on the first call and kept for the life of the process; null
  // when the library or one of its functions is missing.
  static const KissFftLibrary* Get();

  KESTREL_KISSFFT_FUNCTIONS(KESTREL_KISSFFT_FUNCTION)
};

#endif  // KESTREL_ENGINE_ASP_KISSFFT_LIBRARY_H_
