// The named paging-file block the instances share (data_exchange.h).

#ifndef APP_DATA_EXCHANGE_FILE_MAPPING_H_
#define APP_DATA_EXCHANGE_FILE_MAPPING_H_

#include <stddef.h>

#include "base/basictypes.h"
#include "platform/types.h"

namespace DataExchange {

class FileMapping {
 public:
  FileMapping();
  // Unmaps the view and closes the mapping.
  ~FileMapping();

  // Creates or opens the named paging-file block and maps it whole with
  // full access. False when either fails (view() stays null).
  bool CreateOrOpen(const wchar_t* name, size_t size);

  void* view() const { return view_; }

 private:
  HANDLE mapping_;
  void* view_;

  DISALLOW_COPY_AND_ASSIGN(FileMapping);
};

}  // namespace DataExchange

#endif  // APP_DATA_EXCHANGE_FILE_MAPPING_H_
