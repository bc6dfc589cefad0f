/*
 * Lets a test run a drag without a person or a second program and then check what each side saw.
 * The source's GiveFeedback drives the script forward, the target writes to the log and pulls data
 * out of the data object when dropped on, and the data object copies its bytes into a fresh block
 * for it. Results build up in the objects' fields, so a test sets block_format before the drag and
 * reads the dropped files and bytes afterwards. Release only counts here, so the objects must
 * outlive their users.
 */
#include "platform/ole/ole_test_util.h"

#include <string.h>

#include <utility>

#include "platform/input.h"

namespace platform {
namespace ole {

namespace {

// Shared by the three QueryInterface methods. |own| is the one interface the class implements
// besides IUnknown; each class has that single base, so the IUnknown pointer also serves as a
// pointer to |own|.
HRESULT Answer(IUnknown* self, REFIID iid, REFIID own, void** out) {
  if (!out)
    return E_POINTER;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, own)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

}  // namespace

RecordingDropTarget::RecordingDropTarget(std::string label,
                                         DWORD effect,
                                         std::vector<std::string>* log)
    : label_(std::move(label)), effect_(effect), log_(log) {}

HRESULT RecordingDropTarget::QueryInterface(REFIID iid, void** out) {
  return Answer(this, iid, IID_IDropTarget, out);
}

// For label "a", DragOver at 10,20 with the left button held adds "a over 10,20 keys=1".
void RecordingDropTarget::Log(const char* what, POINTL point, DWORD keys) {
  log_->push_back(label_ + " " + what + " " + std::to_string(point.x) + "," +
                  std::to_string(point.y) + " keys=" + std::to_string(keys));
}

// |effect| arrives holding what the source allows and leaves holding the overlap with effect_. If
// copy and move are offered (3) and effect_ is copy (1), the answer is 1; with no common bit it is
// DROPEFFECT_NONE.
HRESULT RecordingDropTarget::DragEnter(IDataObject* data,
                                       DWORD keys,
                                       POINTL point,
                                       DWORD* effect) {
  Log("enter", point, keys);
  *effect &= effect_;
  return S_OK;
}

HRESULT RecordingDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  Log("over", point, keys);
  *effect &= effect_;
  return S_OK;
}

HRESULT RecordingDropTarget::DragLeave() {
  log_->push_back(label_ + " leave");
  return S_OK;
}

HRESULT RecordingDropTarget::Drop(IDataObject* data,
                                  DWORD keys,
                                  POINTL point,
                                  DWORD* effect) {
  Log("drop", point, keys);
  // Saved before the mask at the end of this method overwrites the offer.
  offered_at_drop = *effect;
  FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (data->GetData(&files, &medium) == S_OK) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileW(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // The first call returns the length without the terminator, so one more character is
      // reserved for it, and the second call's result trims it off. For "a.txt" the buffer has 6
      // characters and the name ends up with 5.
      std::wstring name(DragQueryFileW(medium.hGlobal, i, nullptr, 0) + 1,
                        L'\0');
      name.resize(DragQueryFileW(medium.hGlobal, i, &name[0],
                                 static_cast<UINT>(name.size())));
      dropped_files.push_back(name);
    }
    // Frees the block and also clears the medium, which is why it can be used again for the second
    // request.
    ReleaseStgMedium(&medium);
  }
  if (block_format) {
    FORMATETC block = {static_cast<CLIPFORMAT>(block_format), nullptr,
                       DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (data->GetData(&block, &medium) == S_OK) {
      const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
      // The length comes from the block and not from a terminator, so zero bytes inside the data
      // are kept.
      dropped_bytes.assign(bytes, GlobalSize(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
      ReleaseStgMedium(&medium);
    }
  }
  *effect &= effect_;
  return S_OK;
}

ScriptedDropSource::ScriptedDropSource(std::vector<std::function<void()>> steps)
    : steps_(std::move(steps)) {}

HRESULT ScriptedDropSource::QueryInterface(REFIID iid, void** out) {
  return Answer(this, iid, IID_IDropSource, out);
}

// Escape is tested first, so it cancels even if the button was released in the same round.
HRESULT ScriptedDropSource::QueryContinueDrag(BOOL escape, DWORD keys) {
  if (escape)
    return DRAGDROP_S_CANCEL;
  if (!(keys & MK_LBUTTON))
    return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT ScriptedDropSource::GiveFeedback(DWORD effect) {
  feedback_.push_back(effect);
  // next_ moves on before the step runs, so a step that causes another GiveFeedback gets the
  // following step and not itself again. Once the script is used up, effects are still recorded
  // but no further input is made.
  if (next_ < steps_.size())
    steps_[next_++]();
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

BlockDataObject::BlockDataObject(UINT format, std::string bytes)
    : format_(format), bytes_(std::move(bytes)) {}

HRESULT BlockDataObject::QueryInterface(REFIID iid, void** out) {
  return Answer(this, iid, IID_IDataObject, out);
}

HRESULT BlockDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium)
    return E_INVALIDARG;
  HRESULT hr = QueryGetData(format);
  if (hr != S_OK)
    return hr;
  // The block is the receiver's to free, as pUnkForRelease is null; bytes_ stays untouched, so
  // GetData can be repeated.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
  memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
  GlobalUnlock(block);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT BlockDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
  return E_NOTIMPL;
}

HRESULT BlockDataObject::QueryGetData(FORMATETC* format) {
  if (!format)
    return E_INVALIDARG;
  // Only the format and the medium are compared; aspect and index are ignored. A wrong medium
  // gives DV_E_FORMATETC as well, not DV_E_TYMED.
  return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL)
             ? S_OK
             : DV_E_FORMATETC;
}

HRESULT BlockDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT BlockDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
  return E_NOTIMPL;
}

// The format cannot be discovered by enumeration; a target has to ask for it by number, as
// RecordingDropTarget does with block_format.
HRESULT BlockDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**) {
  return E_NOTIMPL;
}

HRESULT BlockDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT BlockDataObject::DUnadvise(DWORD) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT BlockDataObject::EnumDAdvise(IEnumSTATDATA**) {
  return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace ole
}  // namespace platform
