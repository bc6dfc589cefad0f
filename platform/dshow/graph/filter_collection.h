// The filters of a graph with their unique names, in the order they were
// added. Safe to use from several threads.

#ifndef PLATFORM_DSHOW_GRAPH_FILTER_COLLECTION_H_
#define PLATFORM_DSHOW_GRAPH_FILTER_COLLECTION_H_

#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/graph/graph_topology.h"

namespace platform {
namespace dshow {

class FilterCollection {
 public:
  FilterCollection();
  ~FilterCollection();
  FilterCollection(const FilterCollection&) = delete;
  FilterCollection& operator=(const FilterCollection&) = delete;

  // Adds |filter| under |wanted| (NULL: a generated name), made unique with
  // a " 0001"-style suffix when taken, and cut to fit FILTER_INFO. Returns
  // S_OK, VFW_S_DUPLICATE_NAME when the name was changed, E_INVALIDARG when
  // the filter is already in, VFW_E_DUPLICATE_NAME when no free name exists.
  HRESULT Add(IBaseFilter* filter, LPCWSTR wanted, std::wstring* name);
  // False when |filter| is not in.
  bool Remove(IBaseFilter* filter);
  bool Contains(IBaseFilter* filter) const;
  ComRef<IBaseFilter> Find(LPCWSTR name) const;
  // |version| (optional) receives the version the list belongs to.
  FilterList Snapshot(unsigned* version = nullptr) const;
  // Changes with every filter added or removed.
  unsigned version() const;
  // Empties the collection, handing its references to the caller.
  FilterList TakeAll();

 private:
  struct Entry {
    ComRef<IBaseFilter> filter;
    IUnknown* identity;
    std::wstring name;
  };

  bool NameTaken(const std::wstring& name) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  unsigned version_ = 0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_FILTER_COLLECTION_H_
