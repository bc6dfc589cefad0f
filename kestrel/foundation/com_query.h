// QueryInterface into a ComPtr.

#ifndef KESTREL_FOUNDATION_COM_QUERY_H_
#define KESTREL_FOUNDATION_COM_QUERY_H_

#include "kestrel/foundation/com_ptr.h"

// Null when |from| is null or does not answer |iid|.
template <typename T>
ComPtr<T> ComQuery(IUnknown* from, REFIID iid) {
  T* out = nullptr;
  if (!from ||
      FAILED(from->QueryInterface(iid, reinterpret_cast<void**>(&out))))
    return ComPtr<T>();
  return ComPtr<T>(out, false);
}

#endif  // KESTREL_FOUNDATION_COM_QUERY_H_
