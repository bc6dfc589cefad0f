// The decoder object's interface: decodes a medium to PCM for a caller that
// pulls the bytes itself. Handed out by the library's ordinal-2 export as a
// plain pointer; never queried by identifier.

#ifndef KESTREL_DECODER_EX_INTERFACE_H_
#define KESTREL_DECODER_EX_INTERFACE_H_

#include <stdint.h>

#include "kestrel/core_media_info.h"
#include "platform/com.h"

struct IDecoderEx : public IUnknown {
  // Replaces the decoded medium; false when it cannot be decoded.
  virtual bool STDMETHODCALLTYPE Open(const wchar_t* path) = 0;
  // Absolute position in 100-ns units; the bytes not read yet are dropped.
  virtual void STDMETHODCALLTYPE Seek(int64_t position) = 0;
  // In 100-ns units; -1 when nothing is open or on failure.
  virtual int64_t STDMETHODCALLTYPE GetPosition() = 0;
  // Copies up to `length` decoded bytes; fewer only at the end of the
  // stream. -1 when nothing is open or decoding was aborted.
  virtual int STDMETHODCALLTYPE Read(void* buffer, int length) = 0;
  // Leaves `info` untouched when nothing is open.
  virtual void STDMETHODCALLTYPE GetFormat(CoreMediaInfo* info) = 0;
};

#endif  // KESTREL_DECODER_EX_INTERFACE_H_
