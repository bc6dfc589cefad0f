// Base of the effect units of the audio signal processing chain. Each unit
// works in place on one audio chunk; its id fixes its place in the chain.

#ifndef KESTREL_ENGINE_ASP_ASP_H_
#define KESTREL_ENGINE_ASP_ASP_H_

#include <atomic>

class IAudioChunk;

class ASP {
 public:
  // Unit ids, in chain order.
  enum : int {
    kPreampId = 1,
    kRecordId = 3,
    kEqualizerId = 4,
    kSpectrumId = 7,
    kVolumeAmplifierId = 9,
  };

  // Results of Process.
  enum : int {
    kProcessed = 0,
    kNothingDone = 1,
  };

  ASP(const ASP&) = delete;
  ASP& operator=(const ASP&) = delete;

  // The streaming thread keeps its own reference per chain entry while host
  // threads add and remove units, so the count is atomic.
  void AddRef() const;
  void Release() const;
  bool HasOneRef() const;

  // Processes the chunk in place. When the chunk is empty it is first filled
  // from the raw buffer (`data`, `*length` bytes of the given format).
  virtual int Process(void* data,
                      int* length,
                      int samples_per_sec,
                      int channels,
                      int bits_per_sample,
                      bool is_float,
                      IAudioChunk* chunk) = 0;
  // Clears the unit's history.
  virtual void Reset();
  virtual int GetId() const = 0;

 protected:
  ASP();
  virtual ~ASP();

  // The common start of Process: fills an empty chunk from the raw buffer.
  // False when the chunk is still empty afterwards.
  static bool PrepareChunk(const void* data,
                           const int* length,
                           int samples_per_sec,
                           int channels,
                           int bits_per_sample,
                           bool is_float,
                           IAudioChunk* chunk);

 private:
  mutable std::atomic<int> ref_count_{0};
};

#endif  // KESTREL_ENGINE_ASP_ASP_H_
