// The stand-in's release service: "/release/get.do" (signed, family 4)
// answers the JSON text set here; a bad signature gets code 403.

#ifndef SERVICE_STANDIN_RELEASE_SERVICE_H_
#define SERVICE_STANDIN_RELEASE_SERVICE_H_

#include <mutex>
#include <string>

#include "service_standin/service_standin.h"

namespace service_standin {

class ReleaseService {
 public:
  explicit ReleaseService(ServiceStandin* standin);

  void SetAnswer(const std::string& json);

 private:
  std::mutex lock_;
  std::string answer_ = "{\"code\":200,\"data\":{}}";
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_RELEASE_SERVICE_H_
