/*
 * Walks a private copy of a graph's filter list. The copy is taken together with the collection's
 * version number, and Next, Skip and Clone compare that number with the current one before they go
 * on. Reset takes a new copy from the start. The reference held on the graph keeps the raw
 * collection pointer valid.
 */
#include "platform/dshow/graph/filter_enumerator.h"

#include <new>

namespace platform {
namespace dshow {

IEnumFilters* FilterEnumerator::Create(IUnknown* graph,
                                       const FilterCollection* collection) {
  return new (std::nothrow) FilterEnumerator(graph, collection);
}

FilterEnumerator::FilterEnumerator(IUnknown* graph,
                                   const FilterCollection* collection)
    : graph_(graph), collection_(collection) {
  TakeList();
}

void FilterEnumerator::TakeList() {
  filters_ = collection_->Snapshot(&version_);
  position_ = 0;
}

bool FilterEnumerator::OutOfSync() const {
  return collection_->version() != version_;
}

STDMETHODIMP FilterEnumerator::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IEnumFilters) {
    *ppv = static_cast<IEnumFilters*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FilterEnumerator::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) FilterEnumerator::Release() {
  // Kept in a local because the members are gone once the object deletes itself.
  ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP FilterEnumerator::Next(ULONG cFilters,
                                    IBaseFilter** ppFilter,
                                    ULONG* pcFetched) {
  if (!ppFilter || (cFilters > 1 && !pcFetched))
    return E_POINTER;
  if (pcFetched)
    *pcFetched = 0;
  if (OutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG fetched = 0;
  // With 3 filters left, a request for 5 stores 3 and returns S_FALSE. Each pointer stored carries
  // a reference the caller must release.
  while (fetched < cFilters && position_ < filters_.size()) {
    ppFilter[fetched] = filters_[position_++].get();
    ppFilter[fetched]->AddRef();
    ++fetched;
  }
  if (pcFetched)
    *pcFetched = fetched;
  return fetched == cFilters ? S_OK : S_FALSE;
}

STDMETHODIMP FilterEnumerator::Skip(ULONG cFilters) {
  if (OutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  size_t left = filters_.size() - position_;
  // Comparing with what is left, instead of adding first, keeps position_ from passing the end or
  // wrapping.
  if (cFilters > left) {
    position_ = filters_.size();
    return S_FALSE;
  }
  position_ += cFilters;
  return S_OK;
}

STDMETHODIMP FilterEnumerator::Reset() {
  TakeList();
  return S_OK;
}

STDMETHODIMP FilterEnumerator::Clone(IEnumFilters** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  if (OutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  FilterEnumerator* clone =
      new (std::nothrow) FilterEnumerator(graph_.get(), collection_);
  if (!clone)
    return E_OUTOFMEMORY;
  // The constructor took a list of its own; replacing list, version and position together makes
  // the clone go on from this enumerator's place.
  clone->filters_ = filters_;
  clone->version_ = version_;
  clone->position_ = position_;
  *ppEnum = clone;
  return S_OK;
}

}  // namespace dshow
}  // namespace platform
