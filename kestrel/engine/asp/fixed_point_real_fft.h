// A real FFT with integer input and output, scaled down by the transform
// size, the way a 32-bit fixed-point FFT delivers it. It runs the float FFT
// and rounds the scaled result, so a value may differ by one unit from a
// true fixed-point transform.

#ifndef KESTREL_ENGINE_ASP_FIXED_POINT_REAL_FFT_H_
#define KESTREL_ENGINE_ASP_FIXED_POINT_REAL_FFT_H_

#include <stdint.h>

#include <memory>
#include <vector>

struct kiss_fftr_state;

class FixedPointRealFft {
 public:
  struct Bin {
    int32_t re;
    int32_t im;
  };

  // An odd size cannot be configured: valid() is then false (the FFT
  // library reports it on the standard error stream).
  explicit FixedPointRealFft(int size);
  FixedPointRealFft(const FixedPointRealFft&) = delete;
  FixedPointRealFft& operator=(const FixedPointRealFft&) = delete;
  ~FixedPointRealFft();

  bool valid() const { return config_ != nullptr; }
  int size() const { return size_; }

  // `input` holds size() values, `output` receives size() / 2 + 1 bins.
  void Transform(const int32_t* input, Bin* output);

 private:
  struct ConfigDeleter {
    void operator()(kiss_fftr_state* config) const;
  };

  const int size_;
  std::unique_ptr<kiss_fftr_state, ConfigDeleter> config_;
  std::vector<float> time_;
  std::vector<float> frequency_;  // size / 2 + 1 interleaved pairs.
};

#endif  // KESTREL_ENGINE_ASP_FIXED_POINT_REAL_FFT_H_
