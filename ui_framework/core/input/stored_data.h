// The data a drop target or a menu sets on a data object through SetData:
// entries of a format and the medium that holds it, newest first. Media
// held here are released when their entry is replaced or the list goes.

#ifndef UI_FRAMEWORK_CORE_INPUT_STORED_DATA_H_
#define UI_FRAMEWORK_CORE_INPUT_STORED_DATA_H_

#include <list>
#include <memory>

#include "platform/ole.h"

namespace velk_ui {

class StoredData {
 public:
  struct Entry {
    FORMATETC format = {};
    std::unique_ptr<STGMEDIUM> medium;  // Null: set without a medium.
  };

  StoredData() = default;
  ~StoredData();
  StoredData(const StoredData&) = delete;
  StoredData& operator=(const StoredData&) = delete;

  // Replaces the entry of the same format (no target device, same aspect,
  // index and medium kinds) with a new one at the front: content aspect,
  // index -1, the given medium kinds, and |medium| itself when |release|,
  // else a copy. E_INVALIDARG for null arguments.
  HRESULT Set(const FORMATETC* format, STGMEDIUM* medium, BOOL release);

  const std::list<Entry>& entries() const { return entries_; }

  // A copy of |from| in |to| for a caller that releases it: global blocks,
  // file names and GDI handles duplicated (the copy owns the duplicate, so
  // it carries no release object), streams and storages shared with one
  // more reference, and so is the release object of those.
  static HRESULT CopyMedium(const STGMEDIUM& from,
                            CLIPFORMAT format,
                            STGMEDIUM* to);
  // The stored medium of |entry| for a caller (an empty medium when it has
  // none).
  static HRESULT Answer(const Entry& entry, STGMEDIUM* to);

 private:
  std::list<Entry> entries_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_STORED_DATA_H_
