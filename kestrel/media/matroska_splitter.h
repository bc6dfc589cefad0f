// MatroskaSplitter: the splitter for Matroska files, over a
// MatroskaContainer, with one output pin per enabled audio or video track.

#ifndef KESTREL_MEDIA_MATROSKA_SPLITTER_H_
#define KESTREL_MEDIA_MATROSKA_SPLITTER_H_

#include <memory>

#include "kestrel/media/base_splitter.h"
#include "kestrel/media/matroska_module.h"

class MatroskaSplitter : public BaseSplitter {
 public:
  MatroskaSplitter(IUnknown* outer, HRESULT* result);

  STDMETHODIMP SetMediaTypeDetecting(bool on) override;
  STDMETHODIMP_(bool) IsMediaTypeDetecting() override;

 protected:
  std::unique_ptr<MediaContainer> CreateContainer(
      StartBufferTimeProvider* provider) override;
  HRESULT CreateOutputPins() override;

 private:
  ~MatroskaSplitter() override;

  // The current container seen as its track caches.
  MatroskaTrackCaches* caches_ = nullptr;
};

// The in-process factory of the splitter: the new object's own unknown,
// without a reference; null when memory runs out.
IUnknown* CreateMatroskaSplitter(IUnknown* outer, HRESULT* result);

#endif  // KESTREL_MEDIA_MATROSKA_SPLITTER_H_
