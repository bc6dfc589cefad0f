// The decoder object behind the library's ordinal-2 export: a thin face
// over one MediaInfoExtractor, whose thread it owns for its whole life.

#ifndef KESTREL_ENGINE_DECODING_DECODER_EX_H_
#define KESTREL_ENGINE_DECODING_DECODER_EX_H_

#include "kestrel/decoder_ex_interface.h"
#include "kestrel/engine/decoding/media_info_extractor.h"
#include "kestrel/engine/modules/dll_root_obj.h"

class DecoderEx : public DllRootObj, public IDecoderEx {
 public:
  // E_POINTER for a null |out|; else a new decoder with one reference,
  // taken through its IDecoderEx face.
  static HRESULT Create(IDecoderEx** out);

  VELK_DECLARE_IUNKNOWN

  bool STDMETHODCALLTYPE Open(const wchar_t* path) override;
  void STDMETHODCALLTYPE Seek(int64_t position) override;
  int64_t STDMETHODCALLTYPE GetPosition() override;
  int STDMETHODCALLTYPE Read(void* buffer, int length) override;
  void STDMETHODCALLTYPE GetFormat(CoreMediaInfo* info) override;

 private:
  DecoderEx();
  ~DecoderEx() override;

  MediaInfoExtractor extractor_;
};

#endif  // KESTREL_ENGINE_DECODING_DECODER_EX_H_
