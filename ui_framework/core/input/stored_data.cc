#include "ui_framework/core/input/stored_data.h"

#include <wchar.h>

namespace velk_ui {

StoredData::~StoredData() {
  for (Entry& entry : entries_) {
    if (entry.medium)
      ReleaseStgMedium(entry.medium.get());
  }
}

HRESULT StoredData::Set(const FORMATETC* format,
                        STGMEDIUM* medium,
                        BOOL release) {
  if (!format || !medium)
    return E_INVALIDARG;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const FORMATETC& stored = it->format;
    if (!stored.ptd && stored.cfFormat == format->cfFormat &&
        stored.dwAspect == format->dwAspect &&
        stored.lindex == format->lindex && stored.tymed == format->tymed) {
      if (it->medium)
        ReleaseStgMedium(it->medium.get());
      entries_.erase(it);
      break;
    }
  }
  Entry entry;
  entry.format = {format->cfFormat, nullptr, DVASPECT_CONTENT, -1,
                  format->tymed};
  entry.medium = std::make_unique<STGMEDIUM>();
  if (release) {
    *entry.medium = *medium;
  } else {
    HRESULT hr = CopyMedium(*medium, format->cfFormat, entry.medium.get());
    if (FAILED(hr))
      return hr;
  }
  entries_.push_front(std::move(entry));
  return S_OK;
}

// static
HRESULT StoredData::CopyMedium(const STGMEDIUM& from,
                               CLIPFORMAT format,
                               STGMEDIUM* to) {
  STGMEDIUM copy = {};
  copy.tymed = from.tymed;
  switch (from.tymed) {
    case TYMED_HGLOBAL:
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF: {
      // Bitmaps and metafiles are duplicated by their own kind, whatever
      // format they were stored under: their handles are no global blocks.
      CLIPFORMAT kind = from.tymed == TYMED_GDI      ? CF_BITMAP
                        : from.tymed == TYMED_MFPICT ? CF_METAFILEPICT
                        : from.tymed == TYMED_ENHMF  ? CF_ENHMETAFILE
                                                     : format;
      copy.hGlobal = OleDuplicateData(from.hGlobal, kind, GMEM_FIXED);
      if (from.hGlobal && !copy.hGlobal)
        return E_OUTOFMEMORY;
      break;
    }
    case TYMED_FILE:
      // A file medium holds a task-memory name, not a global block.
      if (from.lpszFileName) {
        size_t bytes = (wcslen(from.lpszFileName) + 1) * sizeof(WCHAR);
        copy.lpszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!copy.lpszFileName)
          return E_OUTOFMEMORY;
        wmemcpy(copy.lpszFileName, from.lpszFileName, bytes / sizeof(WCHAR));
      }
      break;
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
      // Both interfaces derive from IUnknown alone.
      copy.pstm = from.pstm;
      if (copy.pstm)
        reinterpret_cast<IUnknown*>(copy.pstm)->AddRef();
      break;
    default:
      break;
  }
  // A duplicated handle belongs to the copy alone: with the original's
  // release object ReleaseStgMedium would release that object and leave the
  // duplicate unfreed. Names, streams and storages are freed or released
  // by ReleaseStgMedium either way, so they share it.
  bool duplicated = from.tymed == TYMED_HGLOBAL || from.tymed == TYMED_GDI ||
                    from.tymed == TYMED_MFPICT || from.tymed == TYMED_ENHMF;
  if (!duplicated) {
    copy.pUnkForRelease = from.pUnkForRelease;
    if (copy.pUnkForRelease)
      copy.pUnkForRelease->AddRef();
  }
  *to = copy;
  return S_OK;
}

// static
HRESULT StoredData::Answer(const Entry& entry, STGMEDIUM* to) {
  if (!entry.medium) {
    *to = STGMEDIUM{};
    return S_OK;
  }
  return CopyMedium(*entry.medium, entry.format.cfFormat, to);
}

}  // namespace velk_ui
