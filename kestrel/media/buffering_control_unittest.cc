/*
 * Drives a BufferingControl by hand and checks its settings and its notifications. The listener
 * appends B for a begin and E for an end to one string, so each expectation covers the number and
 * the order of all events so far. The steps build on each other: marks, flags and the string carry
 * over from one check to the next.
 */
#include "kestrel/media/buffering_control.h"

#include <string>

#include "gtest/gtest.h"
#include "kestrel/foundation/global_player_config.h"

namespace {

// The counts are fixed because the tests keep the owner on the stack; no Release may delete it.
class BufferingOwner : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class Listener : public IBufferingEventListener {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnBufferingBegin() override {
    events += "B";
    return S_OK;
  }
  STDMETHODIMP OnBufferingEnd() override {
    events += "E";
    return S_OK;
  }
  std::string events;
};

class TestControl : public BufferingControl {
 public:
  using BufferingControl::BufferingControl;
  // Tests set pre_read directly to stand for what a container would report.
  int64_t GetPreReadAmount() override { return pre_read; }
  int64_t GetContainerDuration() override { return 1234; }
  int64_t pre_read = 0;
};

// One millisecond in the 100 ns units of the control's times.
constexpr int64_t kMs = 10000;

TEST(BufferingControlTest, SettingsAreClamped) {
  BufferingOwner owner;
  TestControl control(&owner);
  // One unit below the minimum: the call fails, yet the next line finds the minimum stored.
  EXPECT_EQ(E_INVALIDARG, control.SetReadAheadTime(39999999));
  EXPECT_EQ(40000000, control.GetReadAheadTime());
  EXPECT_EQ(S_OK, control.SetReadAheadTime(50000000));
  EXPECT_EQ(50000000, control.GetReadAheadTime());
  // The setting lives in a global instance and outlasts this control, so it goes back to 4 s,
  // which the next test relies on.
  EXPECT_EQ(S_OK, control.SetReadAheadTime(40000000));
  EXPECT_EQ(S_OK, control.SetStartBufferSpan(5));
  EXPECT_EQ(10000000, control.GetStartBufferSpan());
  EXPECT_EQ(E_INVALIDARG, control.SetStartBufferSpan(-1));
  EXPECT_EQ(1234, control.GetDuration());
}

TEST(BufferingControlTest, BeginAndEndNotifications) {
  BufferingOwner owner;
  TestControl control(&owner);
  // Without a listener nothing is reported.
  control.CheckUnderrun();
  EXPECT_FALSE(control.buffering());

  Listener listener;
  control.SetBufferingEventListener(&listener);
  control.ResetBuffering();
  EXPECT_EQ("E", listener.events);
  EXPECT_EQ(0, control.GetBufferedTime());

  control.UpdateBufferedEnd(500 * kMs);
  control.CheckUnderrun();  // 0.5 s ahead: begins.
  control.CheckUnderrun();  // Only once.
  EXPECT_EQ("EB", listener.events);
  control.UpdateBufferedEnd(4000 * kMs);  // Not more than 4 s: still on.
  EXPECT_EQ("EB", listener.events);
  control.UpdateBufferedEnd(4001 * kMs);
  EXPECT_EQ("EBE", listener.events);
  EXPECT_FALSE(control.buffering());
  control.set_buffered_start(3500 * kMs);
  control.CheckUnderrun();  // 0.501 s left.
  EXPECT_EQ("EBEB", listener.events);
  // The start-buffer pre-read counts as buffered.
  control.UpdateBufferedEnd(5000 * kMs);
  // 8000 - 3500 = 4500 ms is more than 4 s and ends buffering; the 1500 ms of the step before were
  // not enough.
  control.UpdateBufferedEnd(8000 * kMs);
  EXPECT_EQ("EBEBE", listener.events);
  // Only 100 ms remain between the marks, but the pre-read of 8000 ms is at least both the start
  // and that amount, so it replaces it and no begin follows.
  control.set_buffered_start(7900 * kMs);
  control.pre_read = 8000 * kMs;
  control.CheckUnderrun();
  EXPECT_EQ("EBEBE", listener.events);
  // While seeking, a waiting read begins buffering at once.
  control.set_seeking(true);
  control.CheckUnderrun();
  EXPECT_EQ("EBEBEB", listener.events);
  control.set_seeking(false);

  // End of stream ends buffering; no begin after it until a new segment.
  control.OnEndOfStream();
  EXPECT_EQ("EBEBEBE", listener.events);
  control.pre_read = 0;
  control.CheckUnderrun();
  EXPECT_EQ("EBEBEBE", listener.events);
  // Lifts the end-of-stream block. ResetBuffering then adds its unconditional E, and the empty
  // window gives the final B.
  control.OnNewSegment();
  control.ResetBuffering();
  control.CheckUnderrun();
  EXPECT_EQ("EBEBEBEEB", listener.events);
}

}  // namespace
