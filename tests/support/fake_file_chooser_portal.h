// The desktop portal's file chooser as a test's fake: it owns
// org.freedesktop.portal.Desktop, records each OpenFile call and answers it
// on the request's Response signal with the next queued answer (a
// cancellation when none is queued), at once or when the test releases it.

#ifndef TESTS_SUPPORT_FAKE_FILE_CHOOSER_PORTAL_H_
#define TESTS_SUPPORT_FAKE_FILE_CHOOSER_PORTAL_H_

#include <stdint.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_bus_service.h"

typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace test_support {

class FakeFileChooserPortal : public FakeBusService {
 public:
  struct Answer {
    uint32_t response = 0;  // 0 chosen, 1 cancelled
    std::vector<std::string> uris;
    std::string filter;  // the current filter's name, "" for none
    bool hold = false;   // answered on Release()
  };
  struct Filter {
    std::string name;
    std::vector<std::string> patterns;
  };
  struct Request {
    std::string parent_window;
    std::string title;
    bool multiple = false;
    bool directory = false;
    bool modal = false;
    std::string folder;  // current_folder without its NUL
    std::vector<Filter> filters;
    std::string current_filter;
    std::string path;  // the request's object path
  };

  FakeFileChooserPortal();
  ~FakeFileChooserPortal() override;

  void QueueAnswer(const Answer& answer);
  // Answers the request held by a held answer (any thread); before that
  // request came, it is answered as it comes.
  void Release();
  std::vector<Request> requests();
  // The request paths the caller closed.
  std::vector<std::string> closed();

 protected:
  bool Setup(sd_bus* bus) override;

 private:
  friend struct PortalCalls;
  void OnOpenFile(sd_bus_message* m);
  void OnClose(sd_bus_message* m);
  void Respond(sd_bus* bus, const std::string& path, const Answer& answer);

  sd_bus_slot* object_slot_ = nullptr;
  sd_bus_slot* request_slot_ = nullptr;
  // Under mutex_.
  std::deque<Answer> answers_;
  std::vector<Request> requests_;
  std::vector<std::string> closed_;
  bool holding_ = false;
  bool release_early_ = false;
  std::string held_path_;
  Answer held_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_FILE_CHOOSER_PORTAL_H_
