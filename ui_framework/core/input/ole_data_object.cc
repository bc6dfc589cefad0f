/*
 * Serves a drag's data from two sources: entries stored through SetData, and blocks built on
 * request for the dragged control and the file list. GetData tries the stored entries first and
 * builds a block only after QueryGetData accepts the request. Formats is the one list behind both
 * QueryGetData and EnumFormatEtc. On the receiving side, DraggedControl reads back the block that
 * ControlBlock writes.
 */
#include "ui_framework/core/input/ole_data_object.h"

#include <string.h>

#include "platform/kernel.h"
#include "ui_framework/core/input/ole_enum_format_etc.h"

namespace velk_ui {

namespace {

FORMATETC ContentFormat(UINT format) {
  return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT,
                   -1, TYMED_HGLOBAL};
}

// Writes the lowest byte first whatever the machine's own order: 0x1234 in 4 bytes becomes 34 12
// 00 00.
void PutLe(BYTE* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<BYTE>(value >> (8 * i));
}

uint64_t GetLe(const BYTE* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

}  // namespace

OleDataObject::OleDataObject() = default;
OleDataObject::~OleDataObject() = default;

// static
UINT OleDataObject::ControlFormat() {
  static const UINT format = RegisterClipboardFormatW(L"CONTROL");
  return format;
}

// static
Control* OleDataObject::DraggedControl(IDataObject* data) {
  if (!data)
    return nullptr;
  FORMATETC format = ContentFormat(ControlFormat());
  STGMEDIUM medium = {};
  if (data->GetData(&format, &medium) != S_OK)
    return nullptr;
  Control* control = nullptr;
  // GlobalSize may report more than was asked for, so the test is for at least 12 bytes, which
  // covers both reads below.
  if (medium.tymed == TYMED_HGLOBAL &&
      GlobalSize(medium.hGlobal) >= kControlBlockSize) {
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    // The address means something only in the process that wrote it.
    if (GetLe(bytes + 8, 4) == GetCurrentProcessId())
      control =
          reinterpret_cast<Control*>(static_cast<uintptr_t>(GetLe(bytes, 8)));
    GlobalUnlock(medium.hGlobal);
  }
  // A successful GetData hands the medium to this method, so it is released whether or not a
  // control was found in it.
  ReleaseStgMedium(&medium);
  return control;
}

HRESULT OleDataObject::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDataObject)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IDataObject*>(this);
  // No reference is counted, so a caller must not use the pointer after the object's own scope
  // ends.
  return S_OK;
}

ULONG OleDataObject::AddRef() {
  return 1;
}

ULONG OleDataObject::Release() {
  return 1;
}

HRESULT OleDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium)
    return E_INVALIDARG;
  // Stored data wins over built data: once a matching CF_HDROP entry has been set, it is returned
  // instead of a block made from files_.
  for (const StoredData::Entry& entry : stored_.entries()) {
    if (entry.format.cfFormat == format->cfFormat &&
        entry.format.lindex == format->lindex &&
        entry.format.tymed == format->tymed)
      return StoredData::Answer(entry, medium);
  }
  HRESULT hr = QueryGetData(format);
  if (hr != S_OK)
    return hr;
  HGLOBAL block;
  if (format->cfFormat == ControlFormat())
    block = ControlBlock();
  else if (format->cfFormat == CF_HDROP)
    block = DropFilesBlock();
  else
    return DV_E_FORMATETC;
  if (!block)
    return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  // With no release object, the receiver's ReleaseStgMedium frees the block itself, so ownership
  // passes to the caller.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT OleDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
  return E_NOTIMPL;
}

HRESULT OleDataObject::QueryGetData(FORMATETC* format) {
  if (!format)
    return E_INVALIDARG;
  if (format->cfFormat == CF_HDROP && files_.empty())
    return DV_E_FORMATETC;
  for (const FORMATETC& own : Formats()) {
    if (own.cfFormat != format->cfFormat)
      continue;
    return own.ptd == format->ptd && own.dwAspect == format->dwAspect &&
                   own.lindex == format->lindex && own.tymed == format->tymed
               ? S_OK
               : DV_E_FORMATETC;
  }
  return DV_E_FORMATETC;
}

HRESULT OleDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) {
  return DATA_S_SAMEFORMATETC;
}

// With release set, the store takes over the medium and frees it later; otherwise it keeps a copy
// and the caller still owns the original.
HRESULT OleDataObject::SetData(FORMATETC* format,
                               STGMEDIUM* medium,
                               BOOL release) {
  return stored_.Set(format, medium, release);
}

// The enumerator gets a snapshot of the formats, so later SetData calls do not change it, and its
// first reference belongs to the caller.
HRESULT OleDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  if (direction == DATADIR_SET)
    return E_NOTIMPL;
  *out = new OleEnumFormatEtc(Formats());
  return S_OK;
}

// Change notifications are not offered; the three advise methods give the same refusal.
HRESULT OleDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OleDataObject::DUnadvise(DWORD) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OleDataObject::EnumDAdvise(IEnumSTATDATA**) {
  return OLE_E_ADVISENOTSUPPORTED;
}

// The order matters twice: receivers see it when enumerating, and QueryGetData judges a request by
// the first entry with its clipboard format. Stored formats come first, then the control's, then
// CF_HDROP, stored before built.
std::vector<FORMATETC> OleDataObject::Formats() const {
  std::vector<FORMATETC> formats;
  for (const StoredData::Entry& entry : stored_.entries()) {
    if (entry.format.cfFormat != CF_HDROP)
      formats.push_back(entry.format);
  }
  formats.push_back(ContentFormat(ControlFormat()));
  for (const StoredData::Entry& entry : stored_.entries()) {
    if (entry.format.cfFormat == CF_HDROP)
      formats.push_back(entry.format);
  }
  if (!files_.empty())
    formats.push_back(ContentFormat(CF_HDROP));
  return formats;
}

// A block is made even when no control is set; its address is then 0 and DraggedControl returns
// null for it.
HGLOBAL OleDataObject::ControlBlock() const {
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, kControlBlockSize);
  if (!block)
    return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  PutLe(bytes, reinterpret_cast<uintptr_t>(dragged_control_), 8);
  PutLe(bytes + 8, GetCurrentProcessId(), 4);
  GlobalUnlock(block);
  return block;
}

HGLOBAL OleDataObject::DropFilesBlock() const {
  // The header, each path as terminated UTF-16LE, then a final zero unit.
  std::string names;
  for (const std::wstring& file : files_) {
    names += PlatformWideToUtf16LEString(file);
    names.append(2, '\0');
  }
  names.append(2, '\0');
  // The size of a DROPFILES header, and so also the offset of the names. One path of 4 characters
  // needs 8 bytes, 2 for its terminator and 2 for the final zero, so the block is 20 + 12 = 32
  // bytes.
  const size_t header = 20;
  HGLOBAL block =
      GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, header + names.size());
  if (!block)
    return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  // pFiles, pt.x, pt.y, fNC, fWide.
  PutLe(bytes, header, 4);
  // Offset 16 is fWide, set because the paths are UTF-16. The point and fNC between keep the zeros
  // from GMEM_ZEROINIT.
  PutLe(bytes + 16, 1, 4);
  memcpy(bytes + header, names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

}  // namespace velk_ui
