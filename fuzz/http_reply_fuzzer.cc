// A reply as the network client reads it: header lines (status, length,
// encoding) up to a blank line, then body blocks, stored by the rules of
// the announced length. The stored body may never exceed what announced
// lengths and received bytes allow.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "fuzz_input.h"
#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"
#include "network/http_session.h"

namespace {

class Request : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto callback = std::make_shared<HttpCallback>();
  auto response = std::make_shared<HttpResponseBase>();
  HttpSession session(std::make_shared<Request>(), response, callback);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    if (session.OnHeader(line.data(), static_cast<int>(line.size())) !=
        static_cast<int>(line.size()))
      __builtin_trap();
    if (line == "\r\n" || line == "\n")
      break;
  }
  size_t received = 0;
  FuzzInput blocks(data + pos, size - pos);
  while (pos < text.size()) {
    size_t length = 1 + blocks.Take<uint8_t>() % 64;
    if (length > text.size() - pos)
      length = text.size() - pos;
    session.OnData(text.data() + pos, static_cast<int>(length));
    pos += length;
    received += length;
  }
  if (response->body->data.size() > received)
    __builtin_trap();
  if (response->body->unbounded &&
      response->body->expectedLength != static_cast<int32_t>(received))
    __builtin_trap();
  return 0;
}
