/*
 * Checks which SetPositions requests lead to a seek hand-over and what stop position they leave,
 * then how the position, capability, format and rate calls answer through a
 * DelegatingMediaSeeking. RecordingSeeking keeps the start of each hand-over in a vector, so a
 * test can tell no seek from one seek. The first test builds a new object for each table row. The
 * second uses one object throughout, so its steps depend on their order: a stop set early shows in
 * later answers.
 */
#include "kestrel/media/media_seeking.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

// The counts are constants and nothing is deleted, so an owner can live on the test's stack. It
// must be declared before the seeking objects that point to it.
class SeekingOwner : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class RecordingSeeking : public MediaSeeking {
 public:
  explicit RecordingSeeking(IUnknown* owner) : MediaSeeking(owner) {}
  void OnPositionChange(int64_t start) override { changes.push_back(start); }
  std::vector<int64_t> changes;
};

TEST(MediaSeekingTest, SetPositions) {
  // The low two bits of the flags choose the mode; the last row of the table sets higher bits to
  // show that they change nothing.
  constexpr DWORD kNone = 0, kAbs = 1, kRel = 2, kInc = 3;
  struct Case {
    const char* name;
    int64_t current_position, stop_position;  // Before; stop -1: none.
    bool null_current;
    int64_t current;
    DWORD current_flags;
    int64_t stop;
    DWORD stop_flags;
    HRESULT hr;
    int64_t seek_to;  // -1: no seek.
    int64_t stop_after;
  };
  // One second in the 100-nanosecond units of media time.
  const int64_t s = 10000000;
  // The duration is 60 s in each row. A relative stop counts from the stop already set, or from
  // the duration when there is none: 8 + 1 = 9 s, but 60 - 1 = 59 s. An incremental stop counts
  // from the current position instead: 5 + 1 = 6 s, although a stop of 8 s is set.
  const Case cases[] = {
      {"nothing requested", 5 * s, -1, false, 9 * s, kNone, 9 * s, kNone, S_OK,
       -1, -1},
      {"absolute", 5 * s, -1, false, 2 * s, kAbs, 0, kNone, S_OK, 2 * s, -1},
      {"absolute to where demuxing stands", 5 * s, -1, false, 5 * s, kAbs, 0,
       kNone, S_OK, 5 * s, -1},
      {"stop unchanged alone", 5 * s, 8 * s, false, 0, kNone, 8 * s, kAbs, S_OK,
       -1, 8 * s},
      {"relative back", 5 * s, -1, false, -s, kRel, 0, kNone, S_OK, 4 * s, -1},
      {"incremental", 5 * s, -1, false, s, kInc, 0, kNone, S_OK, 6 * s, -1},
      {"null with positioning", 5 * s, -1, true, 0, kAbs, 0, kNone, E_POINTER,
       -1, -1},
      {"stop alone restarts here", 5 * s, -1, false, 0, kNone, 3 * s, kAbs,
       S_OK, 5 * s, 3 * s},
      {"stop relative to duration", 5 * s, -1, false, 0, kNone, -s, kRel, S_OK,
       5 * s, 59 * s},
      {"stop relative to stop", 5 * s, 8 * s, false, 0, kNone, s, kRel, S_OK,
       5 * s, 9 * s},
      {"stop incremental from current", 5 * s, 8 * s, false, 0, kNone, s, kInc,
       S_OK, 5 * s, 6 * s},
      {"other flag bits ignored", 5 * s, -1, false, 7 * s, kAbs | 0x100, 0,
       0x200, S_OK, 7 * s, -1},
  };
  SeekingOwner owner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSeeking seeking(&owner);
    seeking.set_duration(60 * s);
    seeking.set_current_position(c.current_position);
    // The stop has no setter, so SetPositions puts it in place. That call hands over a seek of its
    // own, which is cleared so that the row counts just what its own request causes.
    if (c.stop_position >= 0) {
      LONGLONG stop = c.stop_position;
      seeking.SetPositions(nullptr, kNone, &stop, kAbs);
      seeking.changes.clear();
    }
    LONGLONG current = c.current, stop = c.stop;
    EXPECT_EQ(c.hr, seeking.SetPositions(c.null_current ? nullptr : &current,
                                         c.current_flags, &stop, c.stop_flags));
    if (c.seek_to < 0) {
      EXPECT_TRUE(seeking.changes.empty());
    } else {
      // ASSERT leaves the test here when the vector is empty, before changes[0] is read.
      ASSERT_EQ(1u, seeking.changes.size());
      EXPECT_EQ(c.seek_to, seeking.changes[0]);
      EXPECT_EQ(c.stop_after, seeking.stop_position());
    }
    EXPECT_EQ(c.current, current);  // Nothing is written back.
  }
}

TEST(MediaSeekingTest, AnswersAndDelegation) {
  SeekingOwner owner;
  RecordingSeeking seeking(&owner);
  DelegatingMediaSeeking pin_face(&owner);
  LONGLONG value = 0;
  EXPECT_EQ(E_UNEXPECTED, pin_face.GetDuration(&value));  // No target yet.
  pin_face.SetTarget(&seeking);
  IMediaSeeking* face = &pin_face;

  seeking.set_duration(50000000);
  // With no stop set the answer is the duration; once a stop of 30000000 is set below, that value
  // replaces it.
  ASSERT_EQ(S_OK, face->GetStopPosition(&value));
  EXPECT_EQ(50000000, value);
  LONGLONG stop = 30000000;
  face->SetPositions(nullptr, 0, &stop, 1);
  ASSERT_EQ(S_OK, face->GetStopPosition(&value));
  EXPECT_EQ(30000000, value);

  DWORD caps = 0;
  ASSERT_EQ(S_OK, face->GetCapabilities(&caps));
  EXPECT_EQ(0x37u, caps);
  // 0x37 consists of the bits 0x1, 0x2, 0x4, 0x10 and 0x20. Asking for nothing or for the full set
  // gives S_OK, a part of the set such as 0x1 gives S_FALSE, and 0x8, which shares no bit with it,
  // gives E_FAIL.
  struct {
    DWORD caps;
    HRESULT hr;
  } checks[] = {{0, S_OK}, {0x37, S_OK}, {0x1, S_FALSE}, {0x8, E_FAIL}};
  for (auto& c : checks) {
    DWORD v = c.caps;
    EXPECT_EQ(c.hr, face->CheckCapabilities(&v)) << c.caps;
    EXPECT_EQ(c.caps, v);
  }
  EXPECT_EQ(E_INVALIDARG, face->SetTimeFormat(&TIME_FORMAT_FRAME));
  EXPECT_EQ(E_INVALIDARG, face->SetTimeFormat(nullptr));
  EXPECT_EQ(S_OK, face->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
  EXPECT_EQ(S_FALSE, face->IsFormatSupported(&TIME_FORMAT_FRAME));
  EXPECT_EQ(E_NOTIMPL, face->GetCurrentPosition(&value));
  EXPECT_EQ(E_INVALIDARG, face->SetRate(0));
  EXPECT_EQ(S_OK, face->SetRate(2.0));
  double rate = 0;
  face->GetRate(&rate);
  EXPECT_EQ(2.0, rate);
  // Starts at -1 so that the 0 expected below can come only from the call: the first output is
  // written even though the null second one makes the result E_POINTER.
  LONGLONG earliest = -1;
  EXPECT_EQ(E_POINTER, face->GetAvailable(&earliest, nullptr));
  EXPECT_EQ(0, earliest);
}

}  // namespace
