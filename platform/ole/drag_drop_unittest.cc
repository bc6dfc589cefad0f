// OLE drag and drop on the headless backend: DoDragDrop's loop against
// registered targets (order of the calls, effects, cancelling, nested
// windows), the registration's failures, and the storage medium helpers.

#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/ole.h"
#include "platform/ole/ole_test_util.h"
#include "platform/user/window_test_util.h"

namespace platform {
namespace ole {
namespace {

using user::RecordingWindows;

// The helpers return closures instead of acting at once, so that a ScriptedDropSource can play
// them as steps while DoDragDrop is running.
std::function<void()> MoveTo(int x, int y) {
  return [x, y] { PlatformHeadlessMouseMove(x, y); };
}

std::function<void()> Release() {
  return [] { PlatformHeadlessMouseButton(VK_LBUTTON, FALSE); };
}

std::function<void()> Escape() {
  return [] {
    PlatformHeadlessKey(VK_ESCAPE, TRUE);
    PlatformHeadlessKey(VK_ESCAPE, FALSE);
  };
}

// The windows leave a gap between x = 300 and x = 400, so a point such as 350,150 lies over no
// target. The targets of a test append their calls to log_, which gives one common order across
// both of them.
class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering a target and dragging both fail on a thread that has not done this.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // A source window, a target window and, over the target's right half, a
    // child with a target of its own.
    source_ = windows_.Create("source", WS_POPUP | WS_VISIBLE, 0,
                              {100, 100, 300, 300});
    target_ = windows_.Create("target", WS_POPUP | WS_VISIBLE, 0,
                              {400, 100, 600, 300});
    // The position is relative to the parent: 100 to 200 there is 500 to 600 on the screen, so
    // 550,150 hits the child and 450,150 only the target.
    child_ = windows_.Create("child", WS_CHILD | WS_VISIBLE, 0,
                             {100, 0, 200, 200}, target_);
    // Empties the queue, so that messages from creating the windows do not reach the drag loop.
    RecordingWindows::Pump();
  }
  // Each test revokes its targets (they live on its stack).
  void TearDown() override {
    // A test may end with the button still down; releasing it keeps that state out of the next
    // test.
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
    RecordingWindows::Pump();
    OleUninitialize();
  }

  // Presses the left button over the source.
  void Press() {
    PlatformHeadlessMouseMove(150, 150);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
    // Handles the press before the drag starts, so the loop's first round sees only the pointer
    // position and the held button.
    RecordingWindows::Pump();
  }

  RecordingWindows windows_;
  HWND source_ = nullptr;
  HWND target_ = nullptr;
  HWND child_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(DragDropTest, TheLoopEntersMovesLeavesAndDropsOnRegisteredTargets) {
  const UINT format = RegisterClipboardFormatW(L"DragDropTestBytes");
  struct Case {
    const char* name;
    DWORD target_effect;
    std::vector<std::function<void()>> steps;
    HRESULT result;
    // No effect has this value, so it shows that a cancelled drag did not write to the caller's
    // variable.
    DWORD effect;  // 0xEEEE: left as it was.
    std::vector<std::string> calls;
    std::vector<DWORD> feedback;
  };
  // The first feedback entry comes from the opening round at 150,150, where no target is. In the
  // first case 200,150 adds another DROPEFFECT_NONE, and 450,150 and 460,160 add a DROPEFFECT_COPY
  // each. The release adds none, because the loop drops before it would give feedback. Its keys=0
  // shows that the button is no longer in the key state, while the moves before it carry keys=1,
  // the left button.
  const Case cases[] = {
      {"dropped on the target",
       DROPEFFECT_COPY,
       {MoveTo(200, 150), MoveTo(450, 150), MoveTo(460, 160), Release()},
       DRAGDROP_S_DROP,
       DROPEFFECT_COPY,
       {"target enter 450,150 keys=1", "target over 460,160 keys=1",
        "target drop 460,160 keys=0"},
       {DROPEFFECT_NONE, DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_COPY}},
      {"from the window onto its child, which has a target of its own",
       DROPEFFECT_MOVE,
       {MoveTo(450, 150), MoveTo(550, 150), Release()},
       DRAGDROP_S_DROP,
       DROPEFFECT_MOVE,
       {"target enter 450,150 keys=1", "target leave",
        "child enter 550,150 keys=1", "child drop 550,150 keys=0"},
       {DROPEFFECT_NONE, DROPEFFECT_MOVE, DROPEFFECT_MOVE}},
      {"Escape cancels",
       DROPEFFECT_COPY,
       {MoveTo(450, 150), Escape()},
       DRAGDROP_S_CANCEL,
       0xEEEE,
       {"target enter 450,150 keys=1", "target leave"},
       {DROPEFFECT_NONE, DROPEFFECT_COPY}},
      {"a target that takes nothing gets DragLeave, not Drop",
       DROPEFFECT_NONE,
       {MoveTo(450, 150), Release()},
       DRAGDROP_S_DROP,
       DROPEFFECT_NONE,
       {"target enter 450,150 keys=1", "target leave"},
       {DROPEFFECT_NONE, DROPEFFECT_NONE}},
      {"released outside every target",
       DROPEFFECT_COPY,
       {MoveTo(450, 150), MoveTo(350, 150), Release()},
       DRAGDROP_S_DROP,
       DROPEFFECT_NONE,
       {"target enter 450,150 keys=1", "target leave"},
       {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_NONE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    RecordingDropTarget target("target", c.target_effect, &log_);
    RecordingDropTarget child("child", c.target_effect, &log_);
    target.block_format = child.block_format = format;
    ASSERT_EQ(S_OK, RegisterDragDrop(target_, &target));
    ASSERT_EQ(S_OK, RegisterDragDrop(child_, &child));
    // The explicit length of 8 keeps the zero byte and what follows it; a plain C string would end
    // after "row", and lost bytes would go unnoticed.
    BlockDataObject data(format, std::string("row\0data", 8));
    ScriptedDropSource source(c.steps);
    Press();
    DWORD effect = 0xEEEE;
    EXPECT_EQ(c.result, DoDragDrop(&data, &source,
                                   DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
    EXPECT_EQ(c.effect, effect);
    EXPECT_EQ(c.calls, log_);
    EXPECT_EQ(c.feedback, source.feedback());
    // Only a drop that was taken hands over data. The last log line is then the drop itself, and
    // its prefix tells which of the two targets received it.
    if (c.result == DRAGDROP_S_DROP && c.effect != DROPEFFECT_NONE) {
      const RecordingDropTarget& taker =
          log_.back().rfind("child", 0) == 0 ? child : target;
      EXPECT_EQ(std::string("row\0data", 8), taker.dropped_bytes);
      // The target is offered the full set passed to DoDragDrop, not just the effect it chose.
      EXPECT_EQ(DWORD{DROPEFFECT_COPY | DROPEFFECT_MOVE},
                taker.offered_at_drop);
    }
    // The loop gave the mouse back and kept no references.
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(S_OK, RevokeDragDrop(target_));
    EXPECT_EQ(S_OK, RevokeDragDrop(child_));
    // The one reference left is the local object's own. The targets are counted after the revokes,
    // since a registration holds a reference too.
    EXPECT_EQ(1u, target.refs());
    EXPECT_EQ(1u, child.refs());
    EXPECT_EQ(1u, data.refs());
    EXPECT_EQ(1u, source.refs());
    // The Escape case ends with the button down. Releasing it and emptying the queue gives the
    // next case a fresh press.
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
    RecordingWindows::Pump();
  }
}

// A quick drag whose move and release were queued before the loop began
// (the button is already up at its first look) lands where the pointer
// went, on a target that saw it come.
TEST_F(DragDropTest, AReleaseBeforeTheLoopDropsWhereThePointerWent) {
  RecordingDropTarget target("target", DROPEFFECT_COPY, &log_);
  ASSERT_EQ(S_OK, RegisterDragDrop(target_, &target));
  BlockDataObject data(CF_TEXT, "x");
  // No steps are needed, as the button is already up when the source is first asked.
  ScriptedDropSource source({});
  Press();
  // Left in the queue on purpose: unlike Press, nothing pumps after these two calls.
  PlatformHeadlessMouseMove(450, 150);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  DWORD effect = 0;
  EXPECT_EQ(DRAGDROP_S_DROP,
            DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_COPY}, effect);
  // The loop has not called Move yet when the drop is answered, so it does so first, which
  // produces the enter, and then drops. Both carry keys=0 because the button was up from the
  // start.
  EXPECT_EQ((std::vector<std::string>{"target enter 450,150 keys=0",
                                      "target drop 450,150 keys=0"}),
            log_);
  EXPECT_EQ(S_OK, RevokeDragDrop(target_));
}

TEST_F(DragDropTest, OtherMessagesAreDispatchedDuringTheDrag) {
  RecordingDropTarget target("target", DROPEFFECT_COPY, &log_);
  ASSERT_EQ(S_OK, RegisterDragDrop(target_, &target));
  windows_.Watch({WM_USER + 7});
  BlockDataObject data(CF_TEXT, "x");
  // The post and the move belong to one step, so the posted message is waiting while the drag is
  // still on and the loop itself has to dispatch it. The release comes in a later step.
  ScriptedDropSource source({[this] {
                               PostMessageW(source_, WM_USER + 7, 0, 0);
                               PlatformHeadlessMouseMove(450, 150);
                             },
                             Release()});
  Press();
  DWORD effect = 0;
  EXPECT_EQ(DRAGDROP_S_DROP,
            DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect));
  // WM_USER + 7 is 1031, so the one expected entry is "source:1031".
  EXPECT_EQ(std::vector<std::string>{"source:" + std::to_string(WM_USER + 7)},
            windows_.Names());
  EXPECT_EQ(S_OK, RevokeDragDrop(target_));
}

TEST_F(DragDropTest, RegistrationFailsAsDocumented) {
  RecordingDropTarget target("target", DROPEFFECT_COPY, &log_);
  EXPECT_EQ(E_INVALIDARG, RegisterDragDrop(target_, nullptr));
  EXPECT_EQ(DRAGDROP_E_INVALIDHWND, RegisterDragDrop(nullptr, &target));
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(target_));
  ASSERT_EQ(S_OK, RegisterDragDrop(target_, &target));
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(target_, &target));
  // One reference is the test's own and one the registration's; the refused second registration
  // added none.
  EXPECT_EQ(2u, target.refs());
  // A thread without OleInitialize can neither register nor drag.
  HRESULT registered = S_OK, dragged = S_OK;
  // The arguments are valid, because DoDragDrop checks them before it checks for OLE and would
  // otherwise answer E_INVALIDARG. The join also makes both results ready to read.
  std::thread([&] {
    registered = RegisterDragDrop(child_, &target);
    BlockDataObject data(CF_TEXT, "x");
    ScriptedDropSource source({});
    DWORD effect = 0;
    dragged = DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect);
  }).join();
  EXPECT_EQ(E_OUTOFMEMORY, registered);
  EXPECT_EQ(E_OUTOFMEMORY, dragged);
  BlockDataObject data(CF_TEXT, "x");
  DWORD effect = 0;
  EXPECT_EQ(E_INVALIDARG, DoDragDrop(&data, nullptr, DROPEFFECT_COPY, &effect));
  // A window that goes without revoking takes its registration along.
  HWND doomed = windows_.Create("doomed", WS_POPUP, 0, {0, 0, 10, 10});
  // The same target object is now registered for two windows. Destroying one leaves the other
  // registration in place, as the last revoke shows.
  ASSERT_EQ(S_OK, RegisterDragDrop(doomed, &target));
  DestroyWindow(doomed);
  // The handle is no longer a window, so the answer differs from the DRAGDROP_E_NOTREGISTERED
  // given for a live window without a target.
  EXPECT_EQ(DRAGDROP_E_INVALIDHWND, RevokeDragDrop(doomed));
  EXPECT_EQ(S_OK, RevokeDragDrop(target_));
}

// Counts Release calls of a medium's owner.
struct CountingUnknown : public IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Does not delete at zero: the object lives on the test's stack, and its count is read after the
  // last release.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(StorageMediumTest, DuplicateAndRelease) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  // A moveable block has to be locked to get a pointer to its bytes.
  memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);
  HGLOBAL copy = OleDuplicateData(block, CF_HDROP, GMEM_FIXED);
  ASSERT_NE(nullptr, copy);
  ASSERT_NE(block, copy);
  ASSERT_EQ(5u, GlobalSize(copy));
  EXPECT_EQ(0, memcmp(GlobalLock(copy), "abcde", 5));
  GlobalUnlock(copy);
  // A null source gives null, and so does CF_BITMAP, which is not copied as a memory block.
  EXPECT_EQ(nullptr, OleDuplicateData(nullptr, CF_HDROP, 0));
  EXPECT_EQ(nullptr, OleDuplicateData(block, CF_BITMAP, 0));

  // Without an owner the receiver frees the block...
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = copy;
  ReleaseStgMedium(&medium);
  EXPECT_EQ(DWORD{TYMED_NULL}, medium.tymed);
  EXPECT_EQ(nullptr, medium.hGlobal);
  // ...with one, only the owner is released and the block stays.
  CountingUnknown owner;
  // The first release reset the medium, so its type and handle are set again before it is reused.
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  medium.pUnkForRelease = &owner;
  ReleaseStgMedium(&medium);
  EXPECT_EQ(0u, owner.refs);
  EXPECT_EQ(nullptr, medium.pUnkForRelease);
  // The size can still be read, so the block was not freed and the test has to free it; GlobalFree
  // returns null on success.
  EXPECT_EQ(5u, GlobalSize(block));
  EXPECT_EQ(nullptr, GlobalFree(block));
  ReleaseStgMedium(nullptr);
}

}  // namespace
}  // namespace ole
}  // namespace platform
