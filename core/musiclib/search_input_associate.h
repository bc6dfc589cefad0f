// The search box's completion request: "search/associate?q=" on the
// mini-stations service (unsigned, no client fields) and its JSON answer
// {"code":1,"msg":...,"data":[{"val","hit","hot"}]}.

#ifndef CORE_MUSICLIB_SEARCH_INPUT_ASSOCIATE_H_
#define CORE_MUSICLIB_SEARCH_INPUT_ASSOCIATE_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

struct InputAssociateValue {
  std::wstring val;
  int32_t hit = 0;
  int32_t hot = 0;
};

class SearchInputAssociateRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  // Not sent to the service: GetUrlParams writes only the text. The caller's number comes back
  // through the response object instead.
  int32_t serial = 0;
  std::wstring text;
};

class SearchInputAssociateResponse : public HttpResponseBase {
 public:
  void Parse() override;
  // Appends to the items, so use one object per body. A body that is empty or no JSON object
  // leaves the fields as they were.
  void ParseBody(const std::string& utf8);

  // The sender fills serial and text before the request goes out; parsing leaves them alone.
  int32_t serial = 0;
  std::wstring text;
  // -1 until an answer gave one.
  int32_t code = -1;
  std::wstring msg;
  std::vector<InputAssociateValue> items;
};

class InputAssociateCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<SearchInputAssociateResponse>)>
      Receiver;
  explicit InputAssociateCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  // The cast to SearchInputAssociateResponse is unchecked, so pass this callback only with a
  // response of that type.
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_MUSICLIB_SEARCH_INPUT_ASSOCIATE_H_
