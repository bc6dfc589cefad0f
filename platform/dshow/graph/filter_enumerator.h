// IEnumFilters over a graph's filters. A change of the graph after the
// enumerator took its list makes Next fail with VFW_E_ENUM_OUT_OF_SYNC until
// Reset takes the list again.

#ifndef PLATFORM_DSHOW_GRAPH_FILTER_ENUMERATOR_H_
#define PLATFORM_DSHOW_GRAPH_FILTER_ENUMERATOR_H_

#include <atomic>

#include "platform/dshow/graph/filter_collection.h"
#include "platform/dshow/graph/graph_topology.h"

namespace platform {
namespace dshow {

class FilterEnumerator final : public IEnumFilters {
 public:
  // Returns a new enumerator with one reference. It keeps |graph| (the
  // owner of |collection|) alive.
  static IEnumFilters* Create(IUnknown* graph,
                              const FilterCollection* collection);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Next(ULONG cFilters,
                    IBaseFilter** ppFilter,
                    ULONG* pcFetched) override;
  STDMETHODIMP Skip(ULONG cFilters) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumFilters** ppEnum) override;

 private:
  FilterEnumerator(IUnknown* graph, const FilterCollection* collection);
  ~FilterEnumerator() = default;

  void TakeList();
  bool OutOfSync() const;

  std::atomic<ULONG> references_{1};
  const ComRef<IUnknown> graph_;
  const FilterCollection* const collection_;
  FilterList filters_;
  unsigned version_ = 0;
  size_t position_ = 0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_FILTER_ENUMERATOR_H_
