/*
 * Runs SetPositions over a table of positions and flags and checks what reaches the splitter's
 * side. The fake target stands at 5 s and records Reposition calls without carrying them out. Each
 * case gets a fresh target and face, so the recorded moves belong to that case alone.
 */
#include "modules/decoder/seeking_face.h"

#include <vector>

#include "gtest/gtest.h"

namespace codec_module {
namespace {

// The face forwards its IUnknown calls here and keeps no reference, so fixed counts are enough and
// the owner can live on the stack.
class NullOwner : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class RecordingTarget : public SeekingTarget {
 public:
  struct Move {
    int64_t start, stop;
  };
  int64_t Duration() override { return 60 * kSecond; }
  int64_t StopPosition() override { return stop; }
  int64_t CurrentPosition() override { return current; }
  HRESULT Reposition(int64_t start, int64_t new_stop) override {
    moves.push_back({start, new_stop});
    return S_OK;
  }

  static constexpr int64_t kSecond = 10000000;
  int64_t current = 5 * kSecond;
  int64_t stop = -1;
  std::vector<Move> moves;
};

// Relative moves count from the target's 5 s: -9 s gives -4 s, which is held at 0. A stop set
// alone restarts from those 5 s, even when the new stop is 3 s.
TEST(SeekingFaceTest, PassesOnWhatMoves) {
  constexpr DWORD kNone = AM_SEEKING_NoPositioning;
  constexpr DWORD kAbs = AM_SEEKING_AbsolutePositioning;
  constexpr DWORD kRel = AM_SEEKING_RelativePositioning;
  constexpr int64_t s = RecordingTarget::kSecond;
  struct Case {
    const char* name;
    int64_t old_stop;
    int64_t current;
    DWORD current_flags;
    int64_t stop;
    DWORD stop_flags;
    bool moves;
    // Compared only when |moves| is true; the zeros in the other rows are fillers.
    int64_t start_after, stop_after;
  } cases[] = {
      // Demuxing stands ahead of what is heard: the listener still wants
      // to hear from there.
      {"absolute to where demuxing stands", -1, 5 * s, kAbs, 0, kNone, true,
       5 * s, -1},
      {"absolute", -1, 2 * s, kAbs, 0, kNone, true, 2 * s, -1},
      {"relative before the start", -1, -9 * s, kRel, 0, kNone, true, 0, -1},
      {"stop unchanged alone", 8 * s, 0, kNone, 8 * s, kAbs, false, 0, 0},
      {"stop alone", 8 * s, 0, kNone, 3 * s, kAbs, true, 5 * s, 3 * s},
      {"nothing", -1, 0, kNone, 0, kNone, false, 0, 0},
  };
  NullOwner owner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    target.stop = c.old_stop;
    SeekingFace face(&owner, &target);
    LONGLONG current = c.current, stop = c.stop;
    EXPECT_EQ(S_OK, face.SetPositions(&current, c.current_flags, &stop,
                                      c.stop_flags));
    if (!c.moves) {
      EXPECT_TRUE(target.moves.empty());
      continue;
    }
    ASSERT_EQ(1u, target.moves.size());
    EXPECT_EQ(c.start_after, target.moves[0].start);
    EXPECT_EQ(c.stop_after, target.moves[0].stop);
  }
}

}  // namespace
}  // namespace codec_module
