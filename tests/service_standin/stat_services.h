// The stand-in's statistics service, written from the protocol alone:
// "/v1/kvstatistics/post.json" takes "Data=" + hexadecimal records (16-bit
// type, 32-bit total, little-endian) as the body and checks the signature
// (family 6) over the query and ("Data", the records' text). Accepted
// totals are added up per batch ("Action").
//
//   service_standin::StatServices stats(&standin);
//   stats.Totals(3)  // {type: total} of the usage batch

#ifndef SERVICE_STANDIN_STAT_SERVICES_H_
#define SERVICE_STANDIN_STAT_SERVICES_H_

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

#include "service_standin/service_standin.h"

namespace service_standin {

class StatServices {
 public:
  explicit StatServices(ServiceStandin* standin);

  std::map<int, int64_t> Totals(int action);
  // Reports accepted (signature right, records whole).
  int Accepted();
  // While down every report gets 503 and counts nothing.
  void SetDown(bool down);

 private:
  void Answer(RecordedRequest* record,
              int* status,
              std::string* body,
              std::string* content_type);

  std::mutex lock_;
  std::map<int, std::map<int, int64_t>> totals_;
  int accepted_ = 0;
  bool down_ = false;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_STAT_SERVICES_H_
