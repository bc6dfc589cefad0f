// The classes the module serves: a splitter for each splitter row, a
// decoder for each decoder row, and the MP3 and M4A recording engines.

#ifndef MODULES_DECODER_CLASS_TABLE_H_
#define MODULES_DECODER_CLASS_TABLE_H_

#include "platform/com.h"

namespace codec_module {

// What DllGetClassObject answers: a new class object of |clsid| for |iid|,
// or CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);

}  // namespace codec_module

#endif  // MODULES_DECODER_CLASS_TABLE_H_
