// One usage report: the counts of one batch posted to the statistics
// service ("v1/kvstatistics/post.json") as "Data=" + hexadecimal records
// (16-bit type, 32-bit total, little-endian), with the client fields in the
// query, signed with family 6 over the query and the data text.

#ifndef CORE_STATISTICS_STAT_INFO_REQUEST_H_
#define CORE_STATISTICS_STAT_INFO_REQUEST_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "network/http_callback.h"
#include "network/http_request_base.h"

// What the report says about this installation.
struct StatClientFacts {
  std::wstring device_guid;
  int64_t last_install_time = 0;
  int32_t run_count_from_install = 0;
  int32_t run_count_today = 0;
  bool net_bar = false;
};

typedef std::map<int32_t, int32_t> StatCounts;

class StatInfoRequest : public HttpRequestBase {
 public:
  StatInfoRequest();

  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  // The counts as upper-case hexadecimal records in type order.
  static std::string DataText(const StatCounts& counts);

  int32_t user_id = 0;
  int32_t action = 0;
  StatCounts counts;
  StatClientFacts facts;
  // Milliseconds since 1970.
  int64_t time_ms = 0;
};

class StatReportCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<HttpResponseBase>)> Receiver;
  explicit StatReportCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_STATISTICS_STAT_INFO_REQUEST_H_
