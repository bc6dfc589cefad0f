// Takes typed values off the front of a fuzz input; once it runs dry every
// value is 0 and every byte string empty, so a target never reads past it.

#ifndef FUZZ_FUZZ_INPUT_H_
#define FUZZ_FUZZ_INPUT_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T value{};
    size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
    memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }

  // Up to |limit| bytes, the count taken from the input first.
  std::string TakeBytes(size_t limit) {
    size_t n = Take<uint16_t>() % (limit + 1);
    if (n > size_)
      n = size_;
    std::string out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return out;
  }

  std::string TakeRest() {
    std::string out(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return out;
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

#endif  // FUZZ_FUZZ_INPUT_H_
