/*
 * Installs a structured-exception translator for a thread's lifetime and defines the exception it
 * would throw. Init swaps the translator into a thread-local slot and keeps the old one for
 * CleanUp to put back, so both have to run on the thread itself. StructuredException copies the
 * record and context, but nested_record stays a plain pointer.
 */
#include "base/threading/se_translated_thread.h"

#include <string.h>

#include <algorithm>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace {

// The calling thread's translator. Nothing ever calls it on this platform
// (faults are not delivered as exceptions), but the slot keeps the same
// install-and-restore shape per thread.
thread_local SETranslatorFunction t_translator = nullptr;

SETranslatorFunction SetSETranslator(SETranslatorFunction translator) {
  SETranslatorFunction previous = t_translator;
  t_translator = translator;
  return previous;
}

// TranslateStructuredException casts its untyped argument to this layout, so a caller has to pass
// exactly this struct.
struct ExceptionPointers {
  SEExceptionRecord* record;
  void* context;
  size_t context_size;
};

void TranslateStructuredException(unsigned int code, void* pointers) {
  // The code is in the copied record as well.
  const ExceptionPointers* info =
      static_cast<const ExceptionPointers*>(pointers);
  throw StructuredException(*info->record, info->context, info->context_size);
}

}  // namespace

// A context larger than the buffer is cut: of 2000 bytes the first 1024 are kept.
StructuredException::StructuredException(const SEExceptionRecord& record,
                                         const void* context,
                                         size_t context_size)
    : record_(record), context_size_(std::min(context_size, sizeof(context_))) {
  // Zeroed first, so a short context leaves defined bytes behind it: 200 given means 200 copied
  // and 824 zero.
  memset(context_, 0, sizeof(context_));
  if (context)
    memcpy(context_, context, context_size_);
}

StructuredException::StructuredException(const StructuredException& other)
    : std::exception(other),
      record_(other.record_),
      context_size_(other.context_size_) {
  memcpy(context_, other.context_, sizeof(context_));
}

StructuredException& StructuredException::operator=(
    const StructuredException& other) {
  record_ = other.record_;
  context_size_ = other.context_size_;
  memcpy(context_, other.context_, sizeof(context_));
  return *this;
}

StructuredException::~StructuredException() {}

const char* StructuredException::what() const noexcept {
  return "structured exception";
}

SETranslatedThread::SETranslatedThread(const char* name)
    : base::Thread(name), previous_translator_(nullptr) {}

// Stop has to run while the object is still a SETranslatedThread: once the base destructor begins,
// a virtual call to CleanUp no longer reaches this class.
SETranslatedThread::~SETranslatedThread() {
  // Before the name goes.
  Stop();
}

void SETranslatedThread::Init() {
  previous_translator_ = SetSETranslator(&TranslateStructuredException);
}

void SETranslatedThread::CleanUp() {
  SetSETranslator(previous_translator_);
}

BASE_VARIANT_END
