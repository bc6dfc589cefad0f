/*
 * Takes in usage reports and keeps running totals that a test can read back. Answer checks in turn
 * the down switch, the "Data=" prefix, the signature and the records, and adds to the totals only
 * once the whole report has been read. One lock guards the totals, the count and the switch,
 * because tests and request handling both use them.
 */
#include "service_standin/stat_services.h"

#include <stdlib.h>

#include <functional>

namespace service_standin {

namespace {

const int kStatFamily = 6;

// Upper-case digits only; a lower-case one gives -1 and the report is answered with 400.
int StatHexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

StatServices::StatServices(ServiceStandin* standin) {
  using namespace std::placeholders;
  // The handler holds a bare this, so this object must outlive the calls made to it.
  standin->AddPathHandler(
      "/v1/kvstatistics/post.json",
      std::bind(&StatServices::Answer, this, _1, _2, _3, _4));
}

std::map<int, int64_t> StatServices::Totals(int action) {
  std::lock_guard<std::mutex> hold(lock_);
  return totals_[action];
}

int StatServices::Accepted() {
  std::lock_guard<std::mutex> hold(lock_);
  return accepted_;
}

void StatServices::SetDown(bool down) {
  std::lock_guard<std::mutex> hold(lock_);
  down_ = down;
}

void StatServices::Answer(RecordedRequest* record,
                          int* status,
                          std::string* body,
                          std::string* content_type) {
  {
    // Held for this check only: the mutex isn't recursive and is taken again below.
    std::lock_guard<std::mutex> hold(lock_);
    if (down_) {
      *status = 503;
      *body = "{\"code\":503}";
      return;
    }
  }
  const std::string prefix = "Data=";
  if (record->body.compare(0, prefix.size(), prefix) != 0) {
    *status = 400;
    *body = "{\"code\":400}";
    return;
  }
  const std::string data = record->body.substr(prefix.size());
  QueryParams signed_params = record->params;
  signed_params.emplace_back("Data", data);
  record->signing_family = kStatFamily;
  record->signature_ok = VerifySignature(signed_params, kStatFamily);
  if (!record->signature_ok || data.size() % 12 != 0) {
    *status = 403;
    *body = "{\"code\":403}";
    return;
  }
  // Gathered apart from totals_, so that a bad digit in a late record leaves nothing half counted.
  std::map<int, int64_t> report;
  for (size_t at = 0; at < data.size(); at += 12) {
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i) {
      const int high = StatHexValue(data[at + 2 * i]);
      const int low = StatHexValue(data[at + 2 * i + 1]);
      if (high < 0 || low < 0) {
        *status = 400;
        *body = "{\"code\":400}";
        return;
      }
      bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    // Example: "030010270000" is the bytes 03 00 10 27 00 00, so type 3 and total 0x2710 = 10000.
    // The top byte is widened to unsigned before its shift, as 0x80 or more would overflow an int.
    const int type = bytes[0] | bytes[1] << 8;
    const uint32_t total = bytes[2] | bytes[3] << 8 | bytes[4] << 16 |
                           static_cast<uint32_t>(bytes[5]) << 24;
    report[type] += total;
  }
  // A report without "Action" is added up under -1.
  int action = -1;
  for (const auto& param : record->params) {
    if (param.first == "Action")
      action = atoi(param.second.c_str());
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& entry : report)
    totals_[action][entry.first] += entry.second;
  ++accepted_;
  *body = "{\"code\":200}";
}

}  // namespace service_standin
