/*
 * Builds and prints the record of a posting site, and supplies the code address stored in it.
 */
#include "base/tracked.h"

#include "base/base_variant.h"
#include "base/string_number_conversions.h"

BASE_VARIANT_BEGIN

namespace tracked_objects {

// Keeps the pointers without copying the text, so both strings must outlive the Location; literals
// do.
Location::Location(const char* function_name,
                   const char* file_name,
                   int line_number,
                   const void* program_counter)
    : function_name_(function_name),
      file_name_(file_name),
      line_number_(line_number),
      program_counter_(program_counter) {}

Location::Location()
    : function_name_("Unknown"),
      file_name_("Unknown"),
      line_number_(-1),
      program_counter_(nullptr) {}

std::string Location::ToString() const {
  return std::string(function_name_) + "@" + file_name_ + ":" +
         base::IntToString(line_number_);
}

// Inlined, it would yield the return address of the function it was merged into.
__attribute__((noinline)) const void* GetProgramCounter() {
  return __builtin_extract_return_addr(__builtin_return_address(0));
}

Tracked::Tracked() {}

Tracked::~Tracked() {}

}  // namespace tracked_objects

BASE_VARIANT_END
