/*
 * Keeps a graph's filters in the order they were added, each with a unique name, behind one mutex.
 * Filters are matched by the pointer Identity returns, not by the interface pointer passed in.
 * Every change to the list raises version_, so a caller holding a Snapshot can compare its version
 * with the current one to learn that the list is out of date.
 */
#include "platform/dshow/graph/filter_collection.h"

#include <stdio.h>

namespace platform {
namespace dshow {

namespace {

// Room for the terminator of FILTER_INFO::achName.
constexpr size_t kMaxName = MAX_FILTER_NAME - 1;
constexpr int kMaxSuffix = 9999;

// Shortens the base, never the suffix, to stay within kMaxName. The tail is five characters, so
// with MAX_FILTER_NAME at 128 a long base keeps 122.
std::wstring WithSuffix(const std::wstring& base, int number) {
  wchar_t suffix[8];
  swprintf(suffix, 8, L" %04d", number);
  std::wstring tail(suffix);
  return base.substr(0, kMaxName - tail.size()) + tail;
}

}  // namespace

FilterCollection::FilterCollection() = default;
FilterCollection::~FilterCollection() = default;

bool FilterCollection::NameTaken(const std::wstring& name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name)
      return true;
  }
  return false;
}

HRESULT FilterCollection::Add(IBaseFilter* filter,
                              LPCWSTR wanted,
                              std::wstring* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  IUnknown* identity = Identity(filter);
  for (const Entry& entry : entries_) {
    if (entry.identity == identity)
      return E_INVALIDARG;
  }
  std::wstring base = wanted ? std::wstring(wanted) : std::wstring();
  // Cutting comes before the clash test, so two long names that differ only past the limit count
  // as equal and the second gets a suffix.
  if (base.size() > kMaxName)
    base.resize(kMaxName);
  std::wstring chosen = base;
  HRESULT hr = S_OK;
  if (base.empty() || NameTaken(base)) {
    chosen.clear();
    for (int number = 1; number <= kMaxSuffix && chosen.empty(); ++number) {
      // With no base the leading space is dropped, giving "0001" rather than " 0001".
      std::wstring candidate = base.empty() ? WithSuffix(L"", number).substr(1)
                                            : WithSuffix(base, number);
      if (!NameTaken(candidate))
        chosen = candidate;
    }
    if (chosen.empty())
      return VFW_E_DUPLICATE_NAME;
    // A generated name for a NULL one is no clash.
    if (!base.empty())
      hr = VFW_S_DUPLICATE_NAME;
  }
  entries_.push_back({ComRef<IBaseFilter>(filter), identity, chosen});
  ++version_;
  *name = chosen;
  return hr;
}

bool FilterCollection::Remove(IBaseFilter* filter) {
  IUnknown* identity = Identity(filter);
  // Declared ahead of the lock guard because locals are destroyed in reverse order: the mutex is
  // freed first, and a final Release then runs without it.
  ComRef<IBaseFilter> removed;  // Released outside the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->identity == identity) {
      removed = it->filter;
      entries_.erase(it);
      ++version_;
      return true;
    }
  }
  return false;
}

bool FilterCollection::Contains(IBaseFilter* filter) const {
  IUnknown* identity = Identity(filter);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.identity == identity)
      return true;
  }
  return false;
}

ComRef<IBaseFilter> FilterCollection::Find(LPCWSTR name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& entry : entries_) {
    // The copy takes its own reference under the lock, so the filter outlives a Remove on another
    // thread.
    if (entry.name == name)
      return entry.filter;
  }
  return ComRef<IBaseFilter>();
}

FilterList FilterCollection::Snapshot(unsigned* version) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read under the same lock as the list, so the two belong together.
  if (version)
    *version = version_;
  FilterList filters;
  for (const Entry& entry : entries_)
    filters.push_back(entry.filter);
  return filters;
}

FilterList FilterCollection::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  FilterList filters;
  // Moving the references out means no filter is released while the lock is held; that is left to
  // the caller.
  for (Entry& entry : entries_)
    filters.push_back(std::move(entry.filter));
  entries_.clear();
  ++version_;
  return filters;
}

unsigned FilterCollection::version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return version_;
}

}  // namespace dshow
}  // namespace platform
