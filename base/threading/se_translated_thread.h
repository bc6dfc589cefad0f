// A base::Thread whose structured exceptions (access violations and the
// like) are meant to arrive as thrown StructuredException objects, so code
// on the thread that catches std::exception also sees hardware faults.
//
// This platform has no safe way to turn a hardware fault into a thrown
// object: installing the translator changes nothing, and a fault ends the
// process through the crash handler. Thrown C++ exceptions behave exactly
// as elsewhere, so callers' catch paths work unchanged.

#ifndef BASE_THREADING_SE_TRANSLATED_THREAD_H_
#define BASE_THREADING_SE_TRANSLATED_THREAD_H_

#include <exception>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/threading/thread.h"

BASE_VARIANT_BEGIN

// The system's record of a structured exception.
struct SEExceptionRecord {
  uint32 code;
  uint32 flags;
  SEExceptionRecord* nested_record;
  void* address;
  uint32 parameter_count;
  uintptr_t parameters[15];
};

class StructuredException : public std::exception {
 public:
  // |context| is the processor state at the fault, kept as raw bytes.
  StructuredException(const SEExceptionRecord& record,
                      const void* context,
                      size_t context_size);
  StructuredException(const StructuredException& other);
  StructuredException& operator=(const StructuredException& other);
  ~StructuredException() override;

  const char* what() const noexcept override;

  uint32 code() const { return record_.code; }
  void* address() const { return record_.address; }
  const SEExceptionRecord& record() const { return record_; }

 private:
  SEExceptionRecord record_;
  unsigned char context_[1024];
  size_t context_size_;
};

// The translator the thread installs: builds a StructuredException from the
// exception's records and throws it.
typedef void (*SETranslatorFunction)(unsigned int code, void* pointers);

class SETranslatedThread : public base::Thread {
 public:
  explicit SETranslatedThread(const char* name);
  ~SETranslatedThread() override;

 protected:
  // On the new thread: installs the translator, keeping the previous one.
  void Init() override;
  // On the thread after the loop's run: puts the previous one back.
  void CleanUp() override;

 private:
  SETranslatorFunction previous_translator_;

  DISALLOW_COPY_AND_ASSIGN(SETranslatedThread);
};

BASE_VARIANT_END

#endif  // BASE_THREADING_SE_TRANSLATED_THREAD_H_
