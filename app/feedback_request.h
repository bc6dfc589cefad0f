// One feedback message as a signed form POST to the mini-services host.
// The body's fields are narrow texts in the ANSI code page, added in name
// order, the signature last.

#ifndef APP_FEEDBACK_REQUEST_H_
#define APP_FEEDBACK_REQUEST_H_

#include <stddef.h>

#include <string>

#include "network/http_request_base.h"

class FeedbackRequest : public HttpRequestBase {
 public:
  // The longest message the service takes, in ANSI bytes.
  static constexpr size_t kMaxContentBytes = 1024;

  FeedbackRequest(const std::wstring& contact, const std::wstring& message);

  // HttpRequestBase:
  void GetUrl(std::string* full_url) override;
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  // |ansi| cut to at most |max_bytes| without splitting a two-byte
  // character, which would leave a lone lead byte the service cannot decode.
  static std::string CutAnsiText(const std::string& ansi, size_t max_bytes);

 private:
  const std::wstring contact_;
  const std::wstring message_;
};

#endif  // APP_FEEDBACK_REQUEST_H_
