// The file an outside MP3 engine writes its output through: the encoder's
// own file stream, which this object uses but does not own.

#ifndef KESTREL_ENGINE_ENCODERS_FILE_IO_H_
#define KESTREL_ENGINE_ENCODERS_FILE_IO_H_

#include <fstream>

#include "kestrel/encoder_interfaces.h"
#include "kestrel/foundation/velk_unknown.h"

class FileIO : public velk::Unknown, public IEncoderCallback {
 public:
  // |file| must outlive the object.
  explicit FileIO(std::fstream* file);

  VELK_DECLARE_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int STDMETHODCALLTYPE Read(void* buffer, int bytes) override;
  int STDMETHODCALLTYPE Write(const void* buffer, int bytes) override;
  // Moves the read and the write position; reports where they now are, so
  // an engine can come back to a place it wrote earlier.
  int STDMETHODCALLTYPE Seek(int offset,
                             int unused,
                             int origin,
                             int64_t* new_position) override;

 private:
  ~FileIO() override;

  std::fstream* const file_;
};

#endif  // KESTREL_ENGINE_ENCODERS_FILE_IO_H_
