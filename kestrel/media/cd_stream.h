// CDStream: one track of an audio CD read as a WAVE file, a made-up 44-byte
// header followed by the track's raw CD-DA sectors, so the WAVE splitter and
// the rest of the graph play it like any file. The track is named as the
// platform layer names CD tracks: "TrackNN.cda" below a drive root (a CD
// device such as /dev/sr0, or a BIN/CUE disc image served as a drive).
// Sectors are read 13 at a time (about 0.17 s of audio), so the splitter's
// small reads are served from memory. Used by one thread at a time.

#ifndef KESTREL_MEDIA_CD_STREAM_H_
#define KESTREL_MEDIA_CD_STREAM_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "kestrel/foundation/velk_unknown.h"
#include "kestrel/source_stream.h"
#include "platform/cdrom.h"

class CDStream : public velk::Unknown, public ISourceStream {
 public:
  static constexpr int32_t kHeaderBytes = 44;
  static constexpr int32_t kSectorBytes = CDROM_RAW_SECTOR_SIZE;
  static constexpr int32_t kSectorsPerRead = 13;

  // Opens the track only when |result| holds a success code; it then becomes
  // S_OK or E_FAIL. |outer| receives the IUnknown calls.
  CDStream(const std::wstring& path, IUnknown* outer, HRESULT* result);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // ISourceStream
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

 private:
  ~CDStream() override;

  bool Open(const std::wstring& path);
  void CloseDevice();
  // Reads the sectors from the one holding the position on; false when the
  // drive cannot serve them.
  bool Refill();

  HANDLE device_ = INVALID_HANDLE_VALUE;
  uint8_t header_[kHeaderBytes] = {};
  CDROM_TOC toc_ = {};
  int64_t total_size_ = 0;
  int64_t position_ = 0;
  int32_t first_sector_ = 0;
  int32_t last_sector_ = 0;
  std::unique_ptr<uint8_t[]> sectors_;
  int64_t buffer_start_ = kHeaderBytes;
  int32_t buffer_length_ = 0;
};

#endif  // KESTREL_MEDIA_CD_STREAM_H_
