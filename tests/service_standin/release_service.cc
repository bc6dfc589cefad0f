#include "service_standin/release_service.h"

namespace service_standin {

namespace {

const int kReleaseFamily = 4;

}  // namespace

ReleaseService::ReleaseService(ServiceStandin* standin) {
  standin->AddPathHandler(
      "/release/get.do", [this](RecordedRequest* record, int* status,
                                std::string* body, std::string* type) {
        record->signing_family = kReleaseFamily;
        record->signature_ok = VerifySignature(record->params, kReleaseFamily);
        std::lock_guard<std::mutex> hold(lock_);
        *body = record->signature_ok ? answer_ : "{\"code\":403}";
      });
}

void ReleaseService::SetAnswer(const std::string& json) {
  std::lock_guard<std::mutex> hold(lock_);
  answer_ = json;
}

}  // namespace service_standin
