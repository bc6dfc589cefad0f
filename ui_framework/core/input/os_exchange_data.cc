/*
 * Implements a heap data object that keeps what SetData gives it and answers GetData with copies,
 * and a holder that owns one reference to it and one to the provider. Querying, fetching and
 * enumerating read the same stored list, newest entry first, because the store adds at the front.
 * The data object outlives its holder while someone else still has a reference.
 */
#include "ui_framework/core/input/os_exchange_data.h"

#include <vector>

#include "ui_framework/core/input/format_etc_enumerator.h"

namespace velk_ui {

OSExchangeData::OSExchangeData(IUnknown* provider)
    : data_(new DataObjectImpl()), provider_(provider) {
  // Only the provider needs this: the data object is created with the reference that the holder
  // keeps.
  if (provider_)
    provider_->AddRef();
}

OSExchangeData::~OSExchangeData() {
  if (provider_)
    provider_->Release();
  data_->Release();
}

HRESULT OSExchangeData::DataObjectImpl::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (!IsEqualGUID(iid, IID_IDataObject) && !IsEqualGUID(iid, IID_IUnknown)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IDataObject*>(this);
  // The caller gets a reference of its own and has to release it.
  AddRef();
  return S_OK;
}

ULONG OSExchangeData::DataObjectImpl::AddRef() {
  return ++refs_;
}

ULONG OSExchangeData::DataObjectImpl::Release() {
  ULONG left = --refs_;
  if (!left)
    delete this;
  return left;
}

HRESULT OSExchangeData::DataObjectImpl::GetData(FORMATETC* format,
                                                STGMEDIUM* medium) {
  if (!format || !medium)
    return E_INVALIDARG;
  // The medium type is matched as a mask: a request for TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4) is
  // met by an entry stored as either one.
  for (const StoredData::Entry& entry : stored_.entries()) {
    if (entry.format.cfFormat == format->cfFormat &&
        entry.format.lindex == format->lindex &&
        (entry.format.tymed & format->tymed)) {
      // StoredData::Answer would report success with an empty medium for such an entry, so it is
      // refused first.
      if (!entry.medium)
        return DV_E_FORMATETC;
      return StoredData::Answer(entry, medium);
    }
  }
  return DV_E_FORMATETC;
}

HRESULT OSExchangeData::DataObjectImpl::GetDataHere(FORMATETC*, STGMEDIUM*) {
  return DV_E_FORMATETC;
}

HRESULT OSExchangeData::DataObjectImpl::QueryGetData(FORMATETC* format) {
  if (!format)
    return E_INVALIDARG;
  // The clipboard format alone decides here; GetData also compares the index and medium type, so
  // it can still refuse.
  for (const StoredData::Entry& entry : stored_.entries()) {
    if (entry.format.cfFormat == format->cfFormat)
      return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT OSExchangeData::DataObjectImpl::GetCanonicalFormatEtc(FORMATETC*,
                                                              FORMATETC* out) {
  // Cleared even though the call fails, so that the caller does not find an unset pointer there.
  if (out)
    out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT OSExchangeData::DataObjectImpl::SetData(FORMATETC* format,
                                                STGMEDIUM* medium,
                                                BOOL release) {
  return stored_.Set(format, medium, release);
}

HRESULT OSExchangeData::DataObjectImpl::EnumFormatEtc(DWORD direction,
                                                      IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  if (direction != DATADIR_GET)
    return E_NOTIMPL;
  // The list is copied, so a SetData call during enumeration does not disturb the enumerator.
  std::vector<FORMATETC> formats;
  for (const StoredData::Entry& entry : stored_.entries())
    formats.push_back(entry.format);
  *out = new FormatEtcEnumerator(std::move(formats));
  return S_OK;
}

HRESULT OSExchangeData::DataObjectImpl::DAdvise(FORMATETC*,
                                                DWORD,
                                                IAdviseSink*,
                                                DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OSExchangeData::DataObjectImpl::DUnadvise(DWORD) {
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OSExchangeData::DataObjectImpl::EnumDAdvise(IEnumSTATDATA**) {
  return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace velk_ui
