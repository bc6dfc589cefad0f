// The release service's question for the newest version: "release/get.do"
// on the service-list server, signed with family 4; the answer is JSON
// {"code":200,"data":{"versioIntro","versionType","versionNumber",
// "fileUrl","alertIntervalDay"}}.

#ifndef CORE_UPGRADE_UPGRADE_CHECK_REQUEST_H_
#define CORE_UPGRADE_UPGRADE_CHECK_REQUEST_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

struct LastestVersionInfo {
  std::wstring versioIntro;
  std::wstring versionType;
  int32_t versionNumber = 0;
  std::wstring fileUrl;
  int32_t alertIntervalDay = 0;
};

class UpgradeCheckRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  int32_t mode = 1;
};

class UpgradCheckResponse : public HttpResponseBase {
 public:
  void Parse() override;
  void ParseBody(const std::string& utf8);

  // Null unless the answer was accepted.
  std::shared_ptr<LastestVersionInfo> info;
};

class UpgradeCheckHttpCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<LastestVersionInfo>)> Receiver;
  explicit UpgradeCheckHttpCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_UPGRADE_UPGRADE_CHECK_REQUEST_H_
