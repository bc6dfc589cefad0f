// Base of the recording encoders. An encoder is opened on a path, takes the
// PCM of a recording buffer by buffer and finishes the file at the end.

#ifndef KESTREL_ENGINE_ENCODERS_ENCODER_H_
#define KESTREL_ENGINE_ENCODERS_ENCODER_H_

#include <fstream>
#include <string>

#include "base/ref_counted.h"

class Encoder : public base::RefCounted<Encoder> {
 public:
  // Format codes of CreateEncoder.
  enum : int {
    kWaveFormat = 1,
    kMP3Format = 85,
    kM4AFormat = 119,
  };

  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Frames taken, negative on failure.
  virtual int Encode(const void* data,
                     int frames,
                     int samples_per_sec,
                     int channels,
                     int bits_per_sample) = 0;
  // Completes the file. False when it could not be completed.
  virtual bool Finish() = 0;
  // Passed to an outside engine; 0 without one.
  virtual int Control(int code, int value);
  virtual bool Open(const wchar_t* path, int kbps) = 0;

 protected:
  friend class base::RefCounted<Encoder>;

  Encoder();
  virtual ~Encoder();

  // Opens the encoder's own file for reading and writing, truncated. Paths
  // are converted to the file system's encoding, so any name can be used.
  bool OpenFile(const wchar_t* path);
  std::fstream& file() { return file_; }

 private:
  std::fstream file_;
};

// Creates the encoder for |format| and opens it on |path| at 128 kbps. Null
// for an unknown format or when opening fails.
scoped_refptr<Encoder> CreateEncoder(const wchar_t* path, int format);

#endif  // KESTREL_ENGINE_ENCODERS_ENCODER_H_
