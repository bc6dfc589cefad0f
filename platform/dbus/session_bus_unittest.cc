// The bus thread: work runs there in order with the connection, without a
// session bus at once with none, and after the bus went away on a new
// connection.

#include "platform/dbus/session_bus.h"

#include <pthread.h>

#include <chrono>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/session_bus_daemon.h"

namespace platform {
namespace dbus {
namespace {

// The bus's answer to a call of its own, or "" when the call fails.
std::string BusId(sd_bus* bus) {
  if (!bus)
    return "";
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string id;
  const char* text = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetId", &error, &reply,
                         "") >= 0 &&
      sd_bus_message_read(reply, "s", &text) >= 0)
    id = text;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return id;
}

TEST(SessionBusTest, WithoutASessionBusWorkGetsNoBusAtOnce) {
  test_support::ScopedEnvironment no_address("DBUS_SESSION_BUS_ADDRESS");
  auto start = std::chrono::steady_clock::now();
  bool got_bus = true;
  SessionBus::Get().RunAndWait([&](sd_bus* bus) { got_bus = bus != nullptr; });
  EXPECT_FALSE(got_bus);
  // Short of sd-bus's 25-second call time-out, which a wait for a bus that
  // is not there would take; a loaded machine may take seconds for the rest.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(SessionBusTest, WorkRunsInOrderOnTheBusThreadAndReconnects) {
  std::string why;
  auto daemon = test_support::SessionBusDaemon::Start(&why);
  if (!daemon)
    GTEST_SKIP() << why;
  SessionBus& session = SessionBus::Get();
  EXPECT_FALSE(session.OnBusThread());
  std::vector<int> order;
  std::string thread_name;
  for (int i = 0; i < 3; ++i)
    session.Post([&order, i](sd_bus*) { order.push_back(i); });
  std::string first_id;
  uint64_t first_generation = 0;
  session.RunAndWait([&](sd_bus* bus) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    thread_name = name;
    EXPECT_TRUE(SessionBus::Get().OnBusThread());
    first_id = BusId(bus);
    first_generation = SessionBus::Get().generation();
  });
  EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
  EXPECT_EQ("dbus", thread_name);
  EXPECT_FALSE(first_id.empty());

  // The bus goes and another comes: work that still met the old connection
  // fails, later work reaches the new one.
  daemon.reset();
  daemon = test_support::SessionBusDaemon::Start(&why);
  ASSERT_TRUE(daemon) << why;
  std::string second_id;
  uint64_t second_generation = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (second_id.empty() && std::chrono::steady_clock::now() < deadline) {
    session.RunAndWait([&](sd_bus* bus) {
      second_id = BusId(bus);
      second_generation = SessionBus::Get().generation();
    });
  }
  EXPECT_FALSE(second_id.empty());
  EXPECT_NE(first_id, second_id);
  EXPECT_EQ(first_generation + 1, second_generation);
}

}  // namespace
}  // namespace dbus
}  // namespace platform
