// Drag and drop of the control tree: the data objects and their format
// enumerators, the drop target and drop source faces of a control, the
// window's routing of a drag to the control under the cursor, and a whole
// drag from one control to another through the layer's DoDragDrop.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "support/display_backend.h"
#include "support/pump_messages.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/format_etc_enumerator.h"
#include "ui_framework/core/input/ole_data_object.h"
#include "ui_framework/core/input/ole_enum_format_etc.h"
#include "ui_framework/core/input/os_exchange_data.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {
namespace {

// The index -1 asks for the whole content, and the null target device leaves the format
// independent of a device. Passing several TYMED bits in |tymed| asks for any one of those kinds
// of medium.
FORMATETC Format(UINT format, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT,
                   -1, tymed};
}

// Copies by the block's size and not up to a terminator, so embedded zeros survive. The tests
// compare whole strings with the result, which needs GlobalSize to report exactly the size asked
// for. The block stays the caller's.
std::string BlockBytes(HGLOBAL block) {
  std::string bytes(static_cast<const char*>(GlobalLock(block)),
                    GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

// The new block is returned unlocked and belongs to the caller until it goes into a medium that is
// released or handed over.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The formats an enumerator lists from its cursor on.
std::vector<UINT> Listed(IEnumFORMATETC* formats) {
  std::vector<UINT> ids;
  FORMATETC one;
  // A null count pointer is allowed because one element is asked for at a time. The loop leaves
  // the cursor at the end, so a second call on the same enumerator lists nothing unless it is
  // reset first.
  while (formats->Next(1, &one, nullptr) == S_OK)
    ids.push_back(one.cfFormat);
  return ids;
}

// A medium's owner that counts its references and frees the blocks it
// owns at its end.
struct Owner : public IUnknown {
  // The blocks are freed here and not in Release, so an Owner has to outlive each data object that
  // still holds one of them.
  ~Owner() {
    for (HGLOBAL block : blocks)
      GlobalFree(block);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts and never deletes, since the tests keep their owners on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // The first reference stands for the test itself, so a count back at 1 means that every holder
  // has let go.
  ULONG refs = 1;
  std::vector<HGLOBAL> blocks;
};

TEST(OleDataObjectTest, OffersTheControlAndTheFiles) {
  OleDataObject data;
  Control dragged;
  data.set_dragged_control(&dragged);
  data.files() = {L"/music/a.mp3", L"/music/\u4e8c\u4e09.flac", L"/b"};

  FORMATETC drop = Format(CF_HDROP);
  STGMEDIUM medium = {};
  ASSERT_EQ(S_OK, data.GetData(&drop, &medium));
  std::string bytes = BlockBytes(medium.hGlobal);
  // 20 + 2 x (sum of the path lengths + one terminator each) + 2.
  EXPECT_EQ(20u + 2 * (12 + 14 + 2 + 3) + 2, bytes.size());
  // The block starts with a DROPFILES header. Its first field is the offset of the names, 20
  // (0x14), just past the header, and the field at byte 16 says that the names are wide
  // characters. The explicit length 4 keeps the zero bytes in the expected strings.
  EXPECT_EQ(std::string("\x14\0\0\0", 4), bytes.substr(0, 4));
  EXPECT_EQ(std::string("\x01\0\0\0", 4), bytes.substr(16, 4));
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(3u, DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0));
  WCHAR name[32];
  DragQueryFileW(medium.hGlobal, 1, name, 32);
  EXPECT_EQ(std::wstring(L"/music/\u4e8c\u4e09.flac"), name);
  // What GetData answers belongs to the caller, so each successful call in these tests is paired
  // with a release.
  ReleaseStgMedium(&medium);

  // "CONTROL": the whole address, then this process's id.
  EXPECT_EQ(&dragged, OleDataObject::DraggedControl(&data));
  FORMATETC control = Format(OleDataObject::ControlFormat());
  ASSERT_EQ(S_OK, data.GetData(&control, &medium));
  EXPECT_EQ(OleDataObject::kControlBlockSize, GlobalSize(medium.hGlobal));
  ReleaseStgMedium(&medium);
  EXPECT_EQ(OleDataObject::ControlFormat(),
            RegisterClipboardFormatW(L"CONTROL"));

  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(S_OK, data.EnumFormatEtc(DATADIR_GET, &formats));
  // The control's format comes before the files. Listing starts at the cursor, which is at the
  // beginning for a new enumerator.
  EXPECT_EQ((std::vector<UINT>{OleDataObject::ControlFormat(), CF_HDROP}),
            Listed(formats));
  formats->Release();
}

TEST(OleDataObjectTest, ControlOfAnotherProcessIsIgnored) {
  OleDataObject data;
  Control dragged;
  data.set_dragged_control(&dragged);
  // A block naming another process, set by a drop target.
  std::string forged(12, '\0');
  uint64_t address = reinterpret_cast<uintptr_t>(&dragged);
  // Any id but our own would do; the process with this id need not exist.
  DWORD other = GetCurrentProcessId() + 1;
  // Writes the address into bytes 0 to 7 and, below, the process id into bytes 8 to 11, lowest
  // byte first. For i = 1 the shift is 8, so byte 1 takes bits 8 to 15.
  for (int i = 0; i < 8; ++i)
    forged[i] = static_cast<char>(address >> (8 * i));
  for (int i = 0; i < 4; ++i)
    forged[8 + i] = static_cast<char>(other >> (8 * i));
  FORMATETC control = Format(OleDataObject::ControlFormat());
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = Block(forged);
  // TRUE hands the block over, so the test does not free it.
  ASSERT_EQ(S_OK, data.SetData(&control, &medium, TRUE));
  // The address in the block is right and the object has a dragged control of its own, so a null
  // answer shows both that the stored block is the one read and that its process id decides.
  EXPECT_EQ(nullptr, OleDataObject::DraggedControl(&data));
  EXPECT_EQ(nullptr, OleDataObject::DraggedControl(nullptr));
}

TEST(OleDataObjectTest, AnswersWithoutFilesAndFailures) {
  OleDataObject data;
  const UINT text = RegisterClipboardFormatW(L"DragDropTestText");
  FORMATETC drop = Format(CF_HDROP);
  // With an empty file list CF_HDROP is not offered at all, rather than offered as an empty list.
  EXPECT_EQ(DV_E_FORMATETC, data.QueryGetData(&drop));
  FORMATETC stored = Format(text);
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = Block("abc");
  ASSERT_EQ(S_OK, data.SetData(&stored, &medium, TRUE));
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(S_OK, data.EnumFormatEtc(DATADIR_GET, &formats));
  // Formats stored by SetData come before the built-in ones. The control's format is listed
  // although no control was set, while CF_HDROP is missing for want of files.
  EXPECT_EQ((std::vector<UINT>{text, OleDataObject::ControlFormat()}),
            Listed(formats));
  formats->Release();

  FORMATETC control_stream =
      Format(OleDataObject::ControlFormat(), TYMED_ISTREAM);
  FORMATETC unknown = Format(CF_TEXT);
  void* face = nullptr;
  struct Case {
    const char* name;
    HRESULT expected;
    std::function<HRESULT()> call;
  };
  // The calls run in the loop below, in this order, and share their arguments by reference.
  // GetCanonicalFormatEtc gets |unknown| as its out parameter, so its case has to follow the
  // GetData case that needs CF_TEXT in it. The calls that take |medium| are all expected to fail,
  // so there is no answer to release.
  const Case cases[] = {
      {"GetData without a format", E_INVALIDARG,
       [&] { return data.GetData(nullptr, &medium); }},
      {"GetData of an unknown format", DV_E_FORMATETC,
       [&] { return data.GetData(&unknown, &medium); }},
      {"\"CONTROL\" as a stream", DV_E_FORMATETC,
       [&] { return data.QueryGetData(&control_stream); }},
      {"QueryGetData without a format", E_INVALIDARG,
       [&] { return data.QueryGetData(nullptr); }},
      {"GetDataHere", E_NOTIMPL,
       [&] { return data.GetDataHere(&stored, &medium); }},
      {"GetCanonicalFormatEtc", DATA_S_SAMEFORMATETC,
       [&] { return data.GetCanonicalFormatEtc(&stored, &unknown); }},
      {"EnumFormatEtc for setting", E_NOTIMPL,
       [&] { return data.EnumFormatEtc(DATADIR_SET, &formats); }},
      {"EnumFormatEtc without an out pointer", E_POINTER,
       [&] { return data.EnumFormatEtc(DATADIR_GET, nullptr); }},
      {"DAdvise", OLE_E_ADVISENOTSUPPORTED,
       [&] { return data.DAdvise(&stored, 0, nullptr, nullptr); }},
      {"DUnadvise", OLE_E_ADVISENOTSUPPORTED,
       [&] { return data.DUnadvise(1); }},
      {"EnumDAdvise", OLE_E_ADVISENOTSUPPORTED,
       [&] { return data.EnumDAdvise(nullptr); }},
      {"QueryInterface for a drop target", E_NOINTERFACE,
       [&] { return data.QueryInterface(IID_IDropTarget, &face); }},
      {"QueryInterface without an out pointer", E_POINTER,
       [&] { return data.QueryInterface(IID_IDataObject, nullptr); }},
      {"SetData without a medium", E_INVALIDARG,
       [&] { return data.SetData(&stored, nullptr, TRUE); }},
  };
  for (const Case& c : cases) {
    // Names the failing case, as the expectation below has the same line for all of them.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, c.call());
  }
  EXPECT_EQ(S_OK, data.QueryInterface(IID_IDataObject, &face));
  // The interface pointer has to be the IDataObject part of the object, hence the cast before
  // comparing.
  EXPECT_EQ(static_cast<IDataObject*>(&data), face);
}

// Both data objects keep what SetData gives them: taken over or copied,
// answered as copies, released when replaced and when the object goes.
TEST(StoredDataTest, MediaAreCopiedAndReleasedOnce) {
  const UINT text = RegisterClipboardFormatW(L"DragDropTestText");
  // Declared outside the inner scope so that it outlives both data objects, which call Release on
  // it as they are destroyed.
  Owner owner;
  {
    OleDataObject ole;
    OSExchangeData exchange(nullptr);
    IDataObject* objects[] = {&ole, exchange.data_object()};
    for (IDataObject* data : objects) {
      // A block its owner frees, taken over.
      FORMATETC format = Format(text);
      STGMEDIUM given = {};
      given.tymed = TYMED_HGLOBAL;
      given.hGlobal = Block("first");
      // The owner frees the block at its own end, because releasing a medium that has
      // pUnkForRelease set calls Release on that object and leaves the block alone.
      owner.blocks.push_back(given.hGlobal);
      given.pUnkForRelease = &owner;
      // This reference travels with the medium: SetData with TRUE takes it over and gives it back
      // when the entry is released.
      owner.AddRef();
      ASSERT_EQ(S_OK, data->SetData(&format, &given, TRUE));
      // The answer is a duplicate the caller owns outright.
      STGMEDIUM answer = {};
      ASSERT_EQ(S_OK, data->GetData(&format, &answer));
      EXPECT_NE(given.hGlobal, answer.hGlobal);
      EXPECT_EQ("first", BlockBytes(answer.hGlobal));
      // Without an owner in the answer, ReleaseStgMedium frees the duplicated block itself.
      EXPECT_EQ(nullptr, answer.pUnkForRelease);
      ReleaseStgMedium(&answer);

      // A copy replaces the entry (the owner released); the caller keeps
      // its own block.
      STGMEDIUM mine = {};
      mine.tymed = TYMED_HGLOBAL;
      mine.hGlobal = Block("second");
      ULONG before = owner.refs;
      // FALSE makes the object copy the medium, so |mine| is still ours to release below. Storing
      // under the same format drops the earlier entry, which is the one Release counted in the
      // next line.
      ASSERT_EQ(S_OK, data->SetData(&format, &mine, FALSE));
      EXPECT_EQ(before - 1, owner.refs);
      ASSERT_EQ(S_OK, data->GetData(&format, &answer));
      EXPECT_EQ("second", BlockBytes(answer.hGlobal));
      ReleaseStgMedium(&answer);
      ReleaseStgMedium(&mine);
      // Stored once more, for the object's end to release.
      given.hGlobal = Block("third");
      owner.blocks.push_back(given.hGlobal);
      owner.AddRef();
      // |given| still names the owner, so the reference added above goes to the data object again.
      ASSERT_EQ(S_OK, data->SetData(&format, &given, TRUE));
    }
    // One reference is the test's and one is held by each of the two objects for its "third"
    // block. In the first pass the count goes 1, 2, 1, 2 and in the second 3, 2, 3.
    EXPECT_EQ(3u, owner.refs);
  }
  EXPECT_EQ(1u, owner.refs);
}

TEST(OSExchangeDataTest, HoldsItsProviderAndAnswersByMediumKind) {
  Owner provider;
  const UINT text = RegisterClipboardFormatW(L"DragDropTestText");
  {
    OSExchangeData exchange(&provider);
    // The test's own reference plus the one the exchange data takes on its provider.
    EXPECT_EQ(2u, provider.refs);
    OSExchangeData::DataObjectImpl* data = exchange.data_object();
    FORMATETC format = Format(text);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = Block("x");
    ASSERT_EQ(S_OK, data->SetData(&format, &medium, TRUE));
    FORMATETC either = Format(text, TYMED_HGLOBAL | TYMED_ISTREAM);
    FORMATETC stream = Format(text, TYMED_ISTREAM);
    // A request that names several kinds of medium is met if the stored kind is among them; here
    // the stored block matches the TYMED_HGLOBAL bit.
    EXPECT_EQ(S_OK, data->GetData(&either, &medium));
    ReleaseStgMedium(&medium);
    EXPECT_EQ(DV_E_FORMATETC, data->GetData(&stream, &medium));
    // The same request that GetData has just refused is accepted here, so a yes from QueryGetData
    // does not promise that GetData can deliver that kind of medium.
    EXPECT_EQ(S_OK, data->QueryGetData(&stream));
    FORMATETC canonical = format;
    // Any non-null value serves, as the pointer is only there to show that the call clears it even
    // while it answers E_NOTIMPL.
    canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&canonical);
    EXPECT_EQ(E_NOTIMPL, data->GetCanonicalFormatEtc(&format, &canonical));
    EXPECT_EQ(nullptr, canonical.ptd);
    EXPECT_EQ(DV_E_FORMATETC, data->GetDataHere(&format, &medium));
    // The data object outlives the holder while someone keeps it.
    void* kept = nullptr;
    ASSERT_EQ(S_OK, data->QueryInterface(IID_IDataObject, &kept));
    static_cast<IDataObject*>(kept)->Release();
  }
  // The provider is let go once the holder is gone and the extra reference on the data object has
  // been returned.
  EXPECT_EQ(1u, provider.refs);
}

TEST(FormatEnumeratorTest, NextSkipResetAndClone) {
  std::vector<FORMATETC> three = {Format(1), Format(2), Format(3)};
  // Both classes have to behave alike, so one list of expectations runs over both. Each enumerator
  // starts with one reference, which the last Release of the loop gives up.
  IEnumFORMATETC* enumerators[] = {new OleEnumFormatEtc(three),
                                   new FormatEtcEnumerator(three)};
  const char* names[] = {"OleEnumFormatEtc", "FormatEtcEnumerator"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    IEnumFORMATETC* e = enumerators[i];
    FORMATETC got[4];
    ULONG fetched = 0;
    // Takes formats 1 and 2 and leaves the cursor on 3, which is where the clone is made.
    EXPECT_EQ(S_OK, e->Next(2, got, &fetched));
    EXPECT_EQ(2u, fetched);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(S_OK, e->Clone(&clone));
    // Four are asked for and one is left: the call still delivers it, reports 1 and answers
    // S_FALSE for the shortfall.
    EXPECT_EQ(S_FALSE, e->Next(4, got, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(3, got[0].cfFormat);
    // The clone starts where the original stood.
    EXPECT_EQ(std::vector<UINT>{3}, Listed(clone));
    EXPECT_EQ(S_OK, e->Reset());
    EXPECT_EQ(S_OK, e->Skip(1));
    // After the reset and a skip of one, two formats are left, so skipping five falls short. The
    // cursor then stands at the end, as the empty Next that follows shows.
    EXPECT_EQ(S_FALSE, e->Skip(5));
    EXPECT_EQ(S_FALSE, e->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(E_POINTER, e->Next(1, nullptr, &fetched));
    EXPECT_EQ(E_POINTER, e->Clone(nullptr));
    void* face = nullptr;
    EXPECT_EQ(E_NOINTERFACE, e->QueryInterface(IID_IDataObject, &face));
    ASSERT_EQ(S_OK, e->QueryInterface(IID_IEnumFORMATETC, &face));
    // The successful QueryInterface added a second reference, so this Release leaves one. The
    // clone has a count of its own and goes independently.
    EXPECT_EQ(1u, e->Release());
    EXPECT_EQ(0u, clone->Release());
    EXPECT_EQ(0u, e->Release());
  }
}

// Records what a drag does to it; answers |effect| (NONE: the plain
// control's refusal).
class DropControl : public Control {
 public:
  // |log| is kept as a bare pointer and has to outlive the control.
  DropControl(std::string name, DWORD effect, std::vector<std::string>* log)
      : name_(std::move(name)), effect_(effect), log_(log) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data,
                                      DWORD keys,
                                      POINTL point,
                                      DWORD* effect) override {
    log_->push_back(name_ + " enter");
    // The base class answers first, and Answer then replaces the effect only if that call
    // succeeded.
    return Answer(Control::DragEnter(data, keys, point, effect), effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys,
                                     POINTL point,
                                     DWORD* effect) override {
    log_->push_back(name_ + " over");
    return Answer(Control::DragOver(keys, point, effect), effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    log_->push_back(name_ + " leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data,
                                 DWORD keys,
                                 POINTL point,
                                 DWORD* effect) override {
    log_->push_back(name_ + " drop");
    // The data is read during the call and kept in members, so a test can check it after the drag
    // has ended and the data object is gone.
    dragged = OleDataObject::DraggedControl(data);
    FORMATETC drop = Format(CF_HDROP);
    STGMEDIUM medium = {};
    // A drag without files fails here and leaves |files| as it was.
    if (data->GetData(&drop, &medium) == S_OK) {
      UINT count = DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        WCHAR name[260];
        DragQueryFileW(medium.hGlobal, i, name, 260);
        files.push_back(name);
      }
      ReleaseStgMedium(&medium);
    }
    return Answer(Control::Drop(data, keys, point, effect), effect);
  }

  // As a drag's source: each GiveFeedback plays the next input event.
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    // DoDragDrop does not return until the drag is over, so the test cannot send input itself
    // meanwhile. The drag asks its source for feedback as it goes, and each request plays one
    // step. Once the steps are used up, only the base class's answer is left.
    if (next_step < steps.size())
      steps[next_step++]();
    return Control::GiveFeedback(effect);
  }
  void Paint(Canvas* canvas) override {
    // An opaque green that a test can wait for on the screen to know that the control has been
    // painted.
    canvas->FillRect(GetLocalRect(), 0xFF00A000);
  }
  void OnDragCancel() override { log_->push_back(name_ + " cancelled"); }
  void OnDragDrop(POINT* cursor) override {
    log_->push_back(name_ + " dropped at " + std::to_string(cursor->x) + "," +
                    std::to_string(cursor->y));
  }

  Control* dragged = nullptr;
  std::vector<std::wstring> files;
  std::vector<std::function<void()>> steps;
  size_t next_step = 0;

 private:
  HRESULT Answer(HRESULT hr, DWORD* effect) {
    // |effect| is written only after S_OK. The base class answers E_INVALIDARG for a null pointer
    // in DragOver and Drop, so a null one is not followed there.
    if (hr == S_OK && effect_ != DROPEFFECT_NONE)
      *effect = effect_;
    return hr;
  }

  std::string name_;
  DWORD effect_;
  std::vector<std::string>* log_;
};

TEST(ControlFacesTest, APlainControlRefusesAndEndsItsDragsByTheKeys) {
  std::vector<std::string> log;
  DropControl control("c", DROPEFFECT_NONE, &log);
  Control plain;
  OleDataObject data;
  // Set to COPY again before each call, so that a NONE afterwards must have been written by the
  // control.
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, plain.DragEnter(&data, MK_LBUTTON, POINTL{1, 1}, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, plain.DragOver(MK_LBUTTON, POINTL{1, 1}, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, plain.Drop(&data, 0, POINTL{1, 1}, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  EXPECT_EQ(S_OK, plain.DragLeave());
  EXPECT_EQ(E_INVALIDARG, plain.DragEnter(nullptr, 0, POINTL{}, &effect));
  EXPECT_EQ(E_INVALIDARG, plain.DragOver(0, POINTL{}, nullptr));
  EXPECT_EQ(E_INVALIDARG, plain.Drop(&data, 0, POINTL{}, nullptr));
  void* face = nullptr;
  // The control has the drop target's methods but does not hand out that interface; only the
  // window is registered as a target on its behalf.
  EXPECT_EQ(E_NOINTERFACE, plain.QueryInterface(IID_IDropTarget, &face));
  EXPECT_EQ(S_OK, plain.QueryInterface(IID_IUnknown, &face));
  // AddRef and Release both answer 1, so references do not decide how long a control lives.
  EXPECT_EQ(1u, plain.AddRef());
  EXPECT_EQ(1u, plain.Release());

  // The drop notification reports the cursor's position, which has to be known for the log entry
  // "c dropped at 321,123".
  ASSERT_TRUE(PlatformHeadlessMouseMove(321, 123));
  // With the left button held and no Escape the drag goes on, and nothing is logged.
  EXPECT_EQ(S_OK, control.QueryContinueDrag(FALSE, MK_LBUTTON));
  // Escape ends the drag although the button is still down. In the next call the button is missing
  // from the keys, which means a drop.
  EXPECT_EQ(DRAGDROP_S_CANCEL, control.QueryContinueDrag(TRUE, MK_LBUTTON));
  EXPECT_EQ(DRAGDROP_S_DROP, control.QueryContinueDrag(FALSE, 0));
  EXPECT_EQ((std::vector<std::string>{"c cancelled", "c dropped at 321,123"}),
            log);
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, plain.GiveFeedback(0));
}

void PumpMessages() {
  test_support::PumpPendingMessages();
}

class WindowDragTest : public testing::Test {
 protected:
  // OLE is initialised before the window is created, and TearDown balances it.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    RECT bounds = {100, 100, 400, 300};
    window_.SetBounds(&bounds);
    // Two controls that take a move, a plain one that refuses, and empty
    // space to the right.
    a_ = Add(new DropControl("a", DROPEFFECT_MOVE, &log_), {10, 10, 60, 60});
    b_ = Add(new DropControl("b", DROPEFFECT_MOVE, &log_), {100, 10, 150, 60});
    plain_ = Add(new Control(), {10, 100, 60, 150});
    ASSERT_TRUE(window_.Create(nullptr));
    window_.ShowWindow(true, false);
    Pump();
  }
  void TearDown() override {
    // Lets go of the button in case a test left it pressed, as the headless mouse state would
    // carry over into the next test.
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
    Pump();
    OleUninitialize();
  }

  template <typename T>
  T* Add(T* control, RECT bounds) {
    control->SetBounds(&bounds);
    window_.AddChild(control);
    return control;
  }
  static void Pump() { PumpMessages(); }

  // Declared before the window so that it is destroyed after it; the controls keep a pointer to
  // this log.
  std::vector<std::string> log_;
  WindowContainer window_;
  DropControl* a_ = nullptr;
  DropControl* b_ = nullptr;
  Control* plain_ = nullptr;
};

// Screen points over the controls (the window is at 100, 100).
const POINTL kOverA = {130, 130};
// In the window's coordinates this is (120, 30), inside b's bounds of 100 to 150 by 10 to 60.
const POINTL kOverB = {220, 130};
const POINTL kOverPlain = {130, 220};
// This is (250, 150) in the window, which is 300 by 200: inside the window but outside all three
// controls.
const POINTL kOverNothing = {350, 250};

TEST_F(WindowDragTest, TheWindowRoutesADragToTheControlUnderTheCursor) {
  IDropTarget* target = &window_;
  OleDataObject data;
  DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  // The source allows a move or a copy. Control a answers MOVE, which narrows the effect to that.
  EXPECT_EQ(S_OK, target->DragEnter(&data, MK_LBUTTON, kOverA, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
  EXPECT_EQ(a_, window_.drop_control());
  EXPECT_EQ(&data, window_.drag_data());
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, kOverA, &effect));
  // Onto another control: a leave and an enter, no over in the same step.
  EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, kOverB, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
  // The plain control refuses, so the effect becomes NONE although b had accepted just before.
  EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, kOverPlain, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  effect = DROPEFFECT_MOVE;
  // The drag last stood over the plain control, so the window first moves it to b and only then
  // drops.
  EXPECT_EQ(S_OK, target->Drop(&data, 0, kOverB, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
  // The first "b enter" comes from the DragOver onto b, the "b leave" after it from the step onto
  // the plain control. The drop adds the last three: b is entered, left again and then given the
  // data.
  EXPECT_EQ(
      (std::vector<std::string>{"a enter", "a over", "a leave", "b enter",
                                "b leave", "b enter", "b leave", "b drop"}),
      log_);
  EXPECT_EQ(nullptr, window_.drag_data());

  // A drop where no control is: nothing, and nothing kept.
  log_.clear();
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, target->DragEnter(&data, MK_LBUTTON, kOverA, &effect));
  effect = DROPEFFECT_MOVE;
  // Control a is told that the drag left it, but no control gets a drop, and the effect is set to
  // NONE.
  EXPECT_EQ(S_OK, target->Drop(&data, 0, kOverNothing, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  EXPECT_EQ((std::vector<std::string>{"a enter", "a leave"}), log_);
  EXPECT_EQ(nullptr, window_.drag_data());
  EXPECT_EQ(nullptr, window_.drop_control());

  // Without a drag running, over and drop do nothing.
  log_.clear();
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(S_OK, target->DragOver(MK_LBUTTON, kOverA, &effect));
  EXPECT_EQ(S_OK, target->Drop(&data, 0, kOverA, &effect));
  // The effect keeps the value it was passed in with, as there was no drag to answer for.
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
  EXPECT_TRUE(log_.empty());

  // A disabled window answers S_OK and leaves the effect alone.
  EnableWindow(window_.GetHwnd(), FALSE);
  EXPECT_EQ(S_OK, target->DragEnter(&data, MK_LBUTTON, kOverA, &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
  // The disabled window does not take up the data either, so a following DragOver would find no
  // drag running.
  EXPECT_EQ(nullptr, window_.drag_data());
  EXPECT_TRUE(log_.empty());
  EnableWindow(window_.GetHwnd(), TRUE);
}

// The log without DragOvers: a display may hand on more moves than the
// person made.
std::vector<std::string> WithoutOvers(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    // Entries are a control's name, a space and the event, so the search includes the space.
    if (entry.find(" over") == std::string::npos)
      out.push_back(entry);
  }
  return out;
}

class ControlDragOnEachBackend
    : public testing::TestWithParam<test_support::DisplayBackend> {
 protected:
  // Runs after each backend's test, so the UI is shut down before the next one starts.
  ~ControlDragOnEachBackend() override { UiShutdown(); }
};

TEST_P(ControlDragOnEachBackend, CarriesItsDataAndTheControl) {
  const test_support::DisplayBackend backend = GetParam();
  test_support::RunOnDisplayBackend(backend, {}, [backend] {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    std::vector<std::string> log;
    {
      // The inner scope destroys the window and its controls before OleUninitialize, and before
      // the log they write to.
      WindowContainer window;
      RECT bounds = {100, 100, 400, 300};
      window.SetBounds(&bounds);
      auto* a = new DropControl("a", DROPEFFECT_MOVE, &log);
      auto* b = new DropControl("b", DROPEFFECT_MOVE, &log);
      RECT a_bounds = {10, 10, 60, 60}, b_bounds = {100, 10, 150, 60},
           plain_bounds = {10, 100, 60, 150};
      a->SetBounds(&a_bounds);
      b->SetBounds(&b_bounds);
      auto* plain = new Control();
      plain->SetBounds(&plain_bounds);
      window.AddChild(a);
      window.AddChild(b);
      window.AddChild(plain);
      ASSERT_TRUE(window.Create(nullptr));
      window.ShowWindow(true, false);
      // Waits until a's green is on the screen. Input sent earlier could miss the window, since a
      // display may show it some time after ShowWindow returns.
      ASSERT_EQ(0x00A000u,
                test_support::AwaitScreenPixel(kOverA.x, kOverA.y, 0x00A000u));

      // A is pressed, dragged over the plain control (refused) onto B and
      // let go there.
      test_support::Person person;
      // Played one at a time from inside DoDragDrop. The third step moves within b, which gives
      // the "b over", and sets the drop point: kOverB.x + 5 = 225.
      a->steps = {[&] { person.MoveTo(kOverPlain.x, kOverPlain.y); },
                  [&] { person.MoveTo(kOverB.x, kOverB.y); },
                  [&] { person.MoveTo(kOverB.x + 5, kOverB.y); },
                  [&] { person.Button(false); }};
      person.MoveTo(kOverA.x, kOverA.y);
      person.Button(true);
      // The press reaches the layer through the display's events.
      ASSERT_TRUE(test_support::PumpMessagesUntil(
          [] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
      PumpMessages();
      // Discards whatever was logged before the drag, so that the expected list holds the drag's
      // own entries only.
      log.clear();
      OleDataObject data;
      data.set_dragged_control(a);
      data.files() = {L"/music/one.mp3", L"/music/two.flac"};
      DWORD effect = DROPEFFECT_NONE;
      // Runs its own message loop and returns once the source has answered with a drop or a
      // cancel, so the data object can live on the stack.
      EXPECT_EQ(DRAGDROP_S_DROP,
                DoDragDrop(&data, static_cast<IDropSource*>(a),
                           DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect));
      EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, effect);
      // The pointer has made the whole way through the data object's control format, which works
      // because source and target share a process.
      EXPECT_EQ(a, b->dragged);
      EXPECT_EQ(
          (std::vector<std::wstring>{L"/music/one.mp3", L"/music/two.flac"}),
          b->files);
      // The source is told where the drop happened, before the target
      // drops.
      if (backend == test_support::DisplayBackend::kHeadless) {
        EXPECT_EQ((std::vector<std::string>{"a enter", "a leave", "b enter",
                                            "b over", "a dropped at 225,130",
                                            "b leave", "b drop"}),
                  log);
      } else {
        EXPECT_EQ((std::vector<std::string>{"a enter", "a leave", "b enter",
                                            "a dropped at 225,130", "b leave",
                                            "b drop"}),
                  WithoutOvers(log));
      }
      // The data object is destroyed before the window, so the window must not hold on to it after
      // the drop.
      EXPECT_EQ(nullptr, window.drag_data());
    }
    OleUninitialize();
  });
}

// The instantiation has an empty prefix, and each backend becomes a test of its own, named by
// DisplayBackendName.
INSTANTIATE_TEST_SUITE_P(
    ,
    ControlDragOnEachBackend,
    testing::Values(test_support::DisplayBackend::kHeadless,
                    test_support::DisplayBackend::kX11),
    test_support::DisplayBackendName);

}  // namespace
}  // namespace velk_ui
