// A source filter for tests: one output pin ("Out") offering a file as a
// byte stream (MEDIATYPE_Stream) through IAsyncReader. Reads are done at
// once, on the caller's thread.

#ifndef PLATFORM_DSHOW_FILTERS_ASYNC_FILE_READER_TEST_UTIL_H_
#define PLATFORM_DSHOW_FILTERS_ASYNC_FILE_READER_TEST_UTIL_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/dshow/baseclasses.h"

namespace platform {
namespace dshow {
namespace test {

class AsyncFileReader final : public CBaseFilter {
 public:
  // With one reference; null when the file cannot be opened.
  static AsyncFileReader* Create(const std::string& path);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* OutputPin();

 private:
  class Pin;

  explicit AsyncFileReader(int fd);
  ~AsyncFileReader() override;

  CCritSec lock_;
  const int fd_;
  std::unique_ptr<Pin> pin_;
};

}  // namespace test
}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_ASYNC_FILE_READER_TEST_UTIL_H_
