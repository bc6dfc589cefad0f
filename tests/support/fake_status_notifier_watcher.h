// A panel's StatusNotifierWatcher as a test's fake: it owns
// org.kde.StatusNotifierWatcher, records the items registered with it, and
// reads and clicks them as a host showing them would.

#ifndef TESTS_SUPPORT_FAKE_STATUS_NOTIFIER_WATCHER_H_
#define TESTS_SUPPORT_FAKE_STATUS_NOTIFIER_WATCHER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "support/fake_bus_service.h"

typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace test_support {

class FakeStatusNotifierWatcher : public FakeBusService {
 public:
  // What a host shows of an item.
  struct ItemLook {
    bool read = false;  // the item answered
    std::string title;  // its tooltip's title
    int width = 0;      // its first icon picture
    int height = 0;
    std::vector<uint8_t> argb;  // ARGB32 in network byte order
  };

  // |host_registered|: whether a host shows items (the watcher's
  // IsStatusNotifierHostRegistered).
  explicit FakeStatusNotifierWatcher(bool host_registered = true);
  ~FakeStatusNotifierWatcher() override;

  // The services registered, in order.
  std::vector<std::string> items();
  // Reads the item |service| registered.
  ItemLook Look(const std::string& service);
  // Calls the item's |method| ("Activate", "ContextMenu",
  // "SecondaryActivate") at a screen point; false when it fails.
  bool Click(const std::string& service, const char* method, int x, int y);

 protected:
  bool Setup(sd_bus* bus) override;

 private:
  friend struct WatcherCalls;
  void OnRegisterItem(sd_bus_message* m);

  const bool host_registered_;
  sd_bus_slot* object_slot_ = nullptr;
  // The items' change signals and names coming and going, as a panel hears
  // them: each is a record, so a wait on an item's look wakes for it.
  sd_bus_slot* item_signals_slot_ = nullptr;
  sd_bus_slot* owners_slot_ = nullptr;
  std::vector<std::string> items_;  // Under mutex_.
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_STATUS_NOTIFIER_WATCHER_H_
