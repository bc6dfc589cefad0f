// The server's event times in the tick clock: events read late keep the
// time they were made at.

#include "platform/backend/x11/server_clock.h"

#include "gtest/gtest.h"

namespace platform {
namespace backend {
namespace {

TEST(ServerClockTest, EventsReadLateKeepWhenTheyWereMade) {
  // Events in the order read: the server's stamp, the tick at reading, and
  // the tick the event gets.
  const struct {
    const char* name;
    unsigned long stamped;
    DWORD read_at;
    DWORD made_at;
  } events[] = {
      // The server's clock is about to wrap.
      {"the first sets the offset", 0xFFFFFF00ul, 50010, 50010},
      {"read sooner after: a smaller offset", 0xFFFFFF64ul, 50105, 50105},
      {"read late past the wrap", 16, 52000, 50277},
      {"made up by a client (CurrentTime)", 0, 52100, 52100},
      {"read sooner past the wrap", 100, 50355, 50355},
  };
  ServerClock clock;
  for (const auto& event : events) {
    SCOPED_TRACE(event.name);
    EXPECT_EQ(event.made_at, clock.TickOf(event.stamped, event.read_at));
  }
}

}  // namespace
}  // namespace backend
}  // namespace platform
