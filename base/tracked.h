// Where a task was posted: every posting site records its function, file,
// line and code address, so a crash inside a task shows where it came from.

#ifndef BASE_TRACKED_H_
#define BASE_TRACKED_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"

BASE_VARIANT_BEGIN

namespace tracked_objects {

class Location {
 public:
  Location(const char* function_name,
           const char* file_name,
           int line_number,
           const void* program_counter);
  Location();

  const char* function_name() const { return function_name_; }
  const char* file_name() const { return file_name_; }
  int line_number() const { return line_number_; }
  const void* program_counter() const { return program_counter_; }

  // "function@file:line".
  std::string ToString() const;

 private:
  const char* function_name_;
  const char* file_name_;
  int line_number_;
  const void* program_counter_;
};

// The code address of the caller.
const void* GetProgramCounter();

// Objects that remember where they were posted from (the player core's
// tasks carry their location this way).
class Tracked {
 public:
  Tracked();
  virtual ~Tracked();

  void SetBirthPlace(const Location& from_here) { birth_place_ = from_here; }
  const Location& GetBirthPlace() const { return birth_place_; }

 private:
  Location birth_place_;

  DISALLOW_COPY_AND_ASSIGN(Tracked);
};

}  // namespace tracked_objects

// The one way a posting site names itself: FROM_HERE, written at the call
// site. A helper that posts on behalf of its caller takes the caller's
// Location as a parameter rather than making one of its own, so the location
// always names the code that asked for the task.
#define FROM_HERE                                               \
  ::tracked_objects::Location(__FUNCTION__, __FILE__, __LINE__, \
                              ::tracked_objects::GetProgramCounter())

BASE_VARIANT_END

#endif  // BASE_TRACKED_H_
