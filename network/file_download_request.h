// A file whose complete address is known, such as a user's head picture
// from the login answer.

#ifndef NETWORK_FILE_DOWNLOAD_REQUEST_H_
#define NETWORK_FILE_DOWNLOAD_REQUEST_H_

#include <string>

#include "network/http_request_base.h"
#include "network/http_response_base.h"

class FileDownloadRequest : public HttpRequestBase {
 public:
  // |address| is requested exactly as given.
  explicit FileDownloadRequest(const std::string& address) : url_(address) {}

  void GetUrl(std::string* full_url) override { *full_url = url_; }

 private:
  std::string url_;
};

// The head picture's answer: the bytes stay in the body as received.
class UserHeadDownloadResponse : public HttpResponseBase {};

#endif  // NETWORK_FILE_DOWNLOAD_REQUEST_H_
