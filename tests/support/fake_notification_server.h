// The desktop's notification server as a test's fake: it owns
// org.freedesktop.Notifications and records each notification it is given.

#ifndef TESTS_SUPPORT_FAKE_NOTIFICATION_SERVER_H_
#define TESTS_SUPPORT_FAKE_NOTIFICATION_SERVER_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_bus_service.h"

typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace test_support {

class FakeNotificationServer : public FakeBusService {
 public:
  struct Shown {
    std::string app_name;
    uint32_t replaces_id = 0;
    std::string app_icon;
    std::string summary;
    std::string body;
    int32_t timeout = 0;
    bool has_image = false;
    uint32_t id = 0;  // the id answered
  };

  FakeNotificationServer();
  ~FakeNotificationServer() override;

  std::vector<Shown> shown();
  std::vector<uint32_t> closed();

  // Notify calls are recorded at once but answered only once answers are
  // let go (a slow server), in the order they came.
  void HoldAnswers();
  void LetAnswersGo();

 protected:
  bool Setup(sd_bus* bus) override;

 private:
  friend struct NotificationCalls;
  void OnNotify(sd_bus_message* m);
  void OnClose(sd_bus_message* m);

  sd_bus_slot* object_slot_ = nullptr;
  // The service thread's own.
  bool holding_ = false;
  std::vector<std::pair<sd_bus_message*, uint32_t>> held_;
  // Under mutex_.
  std::vector<Shown> shown_;
  std::vector<uint32_t> closed_;
  uint32_t next_id_ = 1;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_NOTIFICATION_SERVER_H_
