/*
 * Plays a drag from another program as a sequence of events on one thread, turning them into calls
 * on a TargetTracker. An enter event opens the thread's session with a new data object, positions
 * move the tracker, and a drop or a leave closes the session. Each event after the enter must
 * carry the same source, or it is treated as belonging to no drag. The data object is handed to
 * the tracker with each move and drop, and it asks the backend for the file names only when
 * GetData needs them.
 */
#include "platform/ole/external_drag.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/ole.h"
#include "platform/ole/format_enumerator.h"
#include "platform/ole/target_tracker.h"
#include "platform/user/drop_files.h"

namespace platform {
namespace ole {

namespace {

using backend::ExternalDragEvent;

FORMATETC DropFormat() {
  return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The other program's data: the file list, fetched from the source the
// first time a target asks for it.
class OutsideData final : public IDataObject {
 public:
  OutsideData(const ExternalDragEvent& enter) : event_(enter) {}
  OutsideData(const OutsideData&) = delete;
  OutsideData& operator=(const OutsideData&) = delete;

  // The newest event of the drag: the source answers for its time stamp.
  void set_event(const ExternalDragEvent& event) {
    // Whether files are offered is settled by the enter event and survives later ones. If the
    // enter had has_files true and a position has it false, CF_HDROP is still offered.
    bool has_files = event_.has_files;
    event_ = event;
    event_.has_files = has_files;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDataObject)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left)
      delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format,
                                    STGMEDIUM* medium) override {
    if (!format || !medium)
      return E_INVALIDARG;
    HRESULT hr = QueryGetData(format);
    if (hr != S_OK)
      return hr;
    // The flag is set before the fetch, so the backend is asked at most once per drag. A failed
    // fetch leaves the list empty, and this and later calls return DV_E_FORMATETC although
    // QueryGetData still answers S_OK.
    if (!fetched_) {
      fetched_ = true;
      if (!backend::CurrentWindowBackend().ExternalDragFiles(event_, &files_))
        files_.clear();
    }
    if (files_.empty())
      return DV_E_FORMATETC;
    // Each call builds a new block from the cached names. With pUnkForRelease null the receiver
    // owns it, and ReleaseStgMedium frees it.
    HGLOBAL block = user::MakeDropFiles(files_);
    if (!block)
      return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format)
      return E_INVALIDARG;
    if (!event_.has_files || format->cfFormat != CF_HDROP ||
        format->dwAspect != DVASPECT_CONTENT)
      return DV_E_FORMATETC;
    // tymed is a set of bits, so a request for TYMED_HGLOBAL | TYMED_ISTREAM is accepted and
    // answered with a global block.
    return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*,
                                                  FORMATETC* out) override {
    if (!out)
      return E_INVALIDARG;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction,
                                          IEnumFORMATETC** out) override {
    if (!out)
      return E_POINTER;
    if (direction != DATADIR_GET)
      return E_NOTIMPL;
    // A drag without files still succeeds, with an enumerator over an empty list.
    std::vector<FORMATETC> formats;
    if (event_.has_files)
      formats.push_back(DropFormat());
    *out = new FormatEnumerator(std::move(formats));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*,
                                    DWORD,
                                    IAdviseSink*,
                                    DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  // Private, so the object can live only on the heap and go only through Release.
  ~OutsideData() = default;

  std::atomic<ULONG> refs_{1};
  ExternalDragEvent event_;
  bool fetched_ = false;
  std::vector<std::wstring> files_;
};

// One drag at a time per thread: a new one ends the old.
struct Session {
  uintptr_t source = 0;
  OutsideData* data = nullptr;  // One reference.
  TargetTracker tracker;
  // The last position and its permitted effects, kept because a drop uses these and not the values
  // in its own event.
  POINT point = {};
  DWORD allowed = DROPEFFECT_NONE;

  // The tracker leaves first, while the session's reference still keeps the data object alive. A
  // target that took its own reference can hold the object beyond the session. The destructor uses
  // data unchecked, so a session must be given its data object right after it is made.
  ~Session() {
    tracker.Leave();
    data->Release();
  }
};

// One session per thread needs no lock, since events are played on the thread of the window they
// are over.
thread_local std::unique_ptr<Session> g_session;

}  // namespace

void PlayExternalDrag(const ExternalDragEvent& event) {
  backend::WindowBackend& backend = backend::CurrentWindowBackend();
  if (event.kind == ExternalDragEvent::kEnter) {
    // Assigning the new session destroys any old one, whose destructor makes its tracker leave.
    // The tracker hears nothing of the new drag until the first position event.
    g_session = std::make_unique<Session>();
    g_session->source = event.source;
    g_session->data = new OutsideData(event);
    return;
  }
  // Events without a matching session, such as a position after the drop, reach no target.
  // Positions and drops are still answered, with DROPEFFECT_NONE, but a leave expects no answer.
  if (!g_session || g_session->source != event.source) {
    if (event.kind != ExternalDragEvent::kLeave)
      backend.ExternalDragAnswered(event, DROPEFFECT_NONE);
    return;
  }
  Session& session = *g_session;
  // Comes before the tracker is called, so that a GetData made by a target during the move or drop
  // passes the newest event to the backend.
  session.data->set_event(event);
  switch (event.kind) {
    case ExternalDragEvent::kPosition: {
      session.point = event.point;
      session.allowed = event.effects;
      DWORD effect = session.tracker.Move(session.data, MK_LBUTTON, event.point,
                                          event.effects);
      backend.ExternalDragAnswered(event, effect);
      return;
    }
    case ExternalDragEvent::kDrop: {
      // The button is up by now; the drop happens where the last position
      // was.
      DWORD effect =
          session.tracker.Drop(session.data, 0, session.point, session.allowed);
      // Ends the session before answering. |session| refers to the destroyed object from here on;
      // only the local effect may be used.
      g_session.reset();
      backend.ExternalDragAnswered(event, effect);
      return;
    }
    // An enter has already returned above, so in practice only a leave gets here.
    case ExternalDragEvent::kLeave:
    case ExternalDragEvent::kEnter:
      g_session.reset();
      return;
  }
}

}  // namespace ole
}  // namespace platform
