/*
 * Owns one named shared block: CreateOrOpen fills the handle and view, the destructor releases
 * whichever exist.
 */
#include "app/data_exchange_file_mapping.h"

#include "platform/kernel.h"

namespace DataExchange {

FileMapping::FileMapping() : mapping_(nullptr), view_(nullptr) {}

FileMapping::~FileMapping() {
  if (view_)
    UnmapViewOfFile(view_);
  if (mapping_)
    CloseHandle(mapping_);
}

bool FileMapping::CreateOrOpen(const wchar_t* name, size_t size) {
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                0, static_cast<DWORD>(size), name);
  if (!mapping_)
    return false;
  // A length of 0 maps the whole block. If this fails, the handle stays for the destructor to
  // close.
  view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  return view_ != nullptr;
}

}  // namespace DataExchange
