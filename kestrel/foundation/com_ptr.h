// Reference-counted interface pointers: boost::intrusive_ptr over IUnknown's
// AddRef and Release. Adopt an interface that already carries its reference
// with ComPtr<T>(p, false).

#ifndef KESTREL_FOUNDATION_COM_PTR_H_
#define KESTREL_FOUNDATION_COM_PTR_H_

#include <boost/intrusive_ptr.hpp>

#include "platform/com.h"

inline void intrusive_ptr_add_ref(IUnknown* p) {
  p->AddRef();
}

inline void intrusive_ptr_release(IUnknown* p) {
  p->Release();
}

template <typename T>
using ComPtr = boost::intrusive_ptr<T>;

#endif  // KESTREL_FOUNDATION_COM_PTR_H_
