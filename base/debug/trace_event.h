// A recorder of timed begin/end events in named categories. Each event site
// caches its category the first time it runs; with the category off (as it
// always is in the program, which never enables tracing) an event costs one
// flag test.
//
//   TRACE_EVENT2("task", "MessageLoop::RunTask", "src_file", file,
//                "src_func", function);

#ifndef BASE_DEBUG_TRACE_EVENT_H_
#define BASE_DEBUG_TRACE_EVENT_H_

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/callback.h"
#include "base/ref_counted.h"
#include "base/singleton.h"
#include "base/synchronization/lock.h"
#include "base/time.h"

BASE_VARIANT_BEGIN

#define TRACE_EVENT_MAX_CATEGORIES 100

namespace base {
namespace debug {

struct TraceCategory {
  const char* name;
  volatile bool enabled;
};

enum TraceEventPhase {
  TRACE_EVENT_PHASE_BEGIN,
  TRACE_EVENT_PHASE_END,
};

// One argument value: its type and an integer, real, pointer or string.
class TraceValue {
 public:
  enum Type {
    TRACE_TYPE_UNDEFINED,
    TRACE_TYPE_BOOL,
    TRACE_TYPE_UINT,
    TRACE_TYPE_INT,
    TRACE_TYPE_DOUBLE,
    TRACE_TYPE_POINTER,
    TRACE_TYPE_STRING,         // Copied into the event.
    TRACE_TYPE_STATIC_STRING,  // Stored by pointer.
  };

  TraceValue() : type_(TRACE_TYPE_UNDEFINED) { value_.as_uint = 0; }
  TraceValue(bool b) : type_(TRACE_TYPE_BOOL) { value_.as_bool = b; }
  TraceValue(uint64 u) : type_(TRACE_TYPE_UINT) { value_.as_uint = u; }
  TraceValue(int64 i) : type_(TRACE_TYPE_INT) { value_.as_int = i; }
  TraceValue(int i) : type_(TRACE_TYPE_INT) { value_.as_int = i; }
  TraceValue(double d) : type_(TRACE_TYPE_DOUBLE) { value_.as_double = d; }
  TraceValue(const void* p) : type_(TRACE_TYPE_POINTER) {
    value_.as_pointer = p;
  }
  TraceValue(const char* s) : type_(TRACE_TYPE_STATIC_STRING) {
    value_.as_string = s;
  }
  static TraceValue StringCopy(const char* s) {
    TraceValue value(s);
    value.type_ = TRACE_TYPE_STRING;
    return value;
  }

  Type type() const { return type_; }
  const char* as_string() const { return value_.as_string; }
  int64 as_int() const { return value_.as_int; }
  void set_string(const char* s) { value_.as_string = s; }

 private:
  Type type_;
  union {
    bool as_bool;
    uint64 as_uint;
    int64 as_int;
    double as_double;
    const void* as_pointer;
    const char* as_string;
  } value_;
};

class TraceEvent {
 public:
  enum { kNumArgs = 2 };

  TraceEvent();
  TraceEvent(unsigned long process_id,
             unsigned long thread_id,
             TimeTicks timestamp,
             TraceEventPhase phase,
             const TraceCategory* category,
             const char* name,
             const char* arg1_name,
             const TraceValue& arg1_value,
             const char* arg2_name,
             const TraceValue& arg2_value,
             bool copy);
  ~TraceEvent();

  TraceEventPhase phase() const { return phase_; }
  const char* name() const { return name_; }
  const TraceCategory* category() const { return category_; }
  const char* arg_name(int i) const { return arg_names_[i]; }
  const TraceValue& arg_value(int i) const { return arg_values_[i]; }
  unsigned long process_id() const { return process_id_; }
  unsigned long thread_id() const { return thread_id_; }

 private:
  // Holds the copies of names and string values an event asked for.
  class StringStorage : public RefCountedThreadSafe<StringStorage> {
   public:
    std::vector<std::string> strings;

   private:
    friend class RefCountedThreadSafe<StringStorage>;
    ~StringStorage() {}
  };
  const char* Keep(const char* text);

  unsigned long process_id_;
  unsigned long thread_id_;
  TimeTicks timestamp_;
  TraceEventPhase phase_;
  const TraceCategory* category_;
  const char* name_;
  const char* arg_names_[kNumArgs];
  TraceValue arg_values_[kNumArgs];
  scoped_refptr<StringStorage> copied_strings_;
};

class TraceLog {
 public:
  static const size_t kTraceEventBufferSize = 500000;

  // Null once the log has been destroyed at exit.
  static TraceLog* GetInstance();

  // The entry for a category name, added (once) when missing. After the
  // log's destruction: the "tracing already shutdown" entry; with the table
  // full: the "categories exhausted" entry. Both are never enabled.
  static const TraceCategory* GetCategory(const char* name);

  // Records an event when its category is enabled and the buffer has room.
  // Answers the event's index, or -1.
  int AddTraceEvent(TraceEventPhase phase,
                    const TraceCategory* category,
                    const char* name,
                    const char* arg1_name,
                    TraceValue arg1_val,
                    const char* arg2_name,
                    TraceValue arg2_val,
                    bool copy);

  // Tests only: nothing in the program enables tracing. Categories matching
  // an included pattern are enabled (or, without included patterns, every
  // category not matching an excluded one).
  void SetEnabledForTesting(bool enabled,
                            const std::vector<std::string>& included,
                            const std::vector<std::string>& excluded);
  void SetBufferFullCallback(const Closure& callback);
  std::vector<TraceEvent> TakeEventsForTesting();
  std::string GetThreadNamesForTesting(unsigned long thread_id);

 private:
  friend struct StaticMemorySingletonTraits<TraceLog>;

  TraceLog();
  ~TraceLog();

  const TraceCategory* GetCategoryInternal(const char* name);
  bool IsCategoryEnabled(const char* name) const;
  void RefreshCategories();

  Lock lock_;
  bool enabled_;
  Closure output_callback_;
  Closure buffer_full_callback_;
  std::vector<TraceEvent> logged_events_;
  std::vector<std::string> included_categories_;
  std::vector<std::string> excluded_categories_;
  std::unordered_map<unsigned long, std::string> thread_names_;

  DISALLOW_COPY_AND_ASSIGN(TraceLog);
};

namespace internal {

// The begin event on entry (when the category is on) and the matching end
// event at scope end (if it is still on).
class TraceEndOnScopeClose {
 public:
  TraceEndOnScopeClose() : category_(nullptr), name_(nullptr) {}
  ~TraceEndOnScopeClose() {
    if (category_)
      AddEventIfEnabled();
  }
  void Initialize(const TraceCategory* category, const char* name) {
    category_ = category;
    name_ = name;
  }

 private:
  void AddEventIfEnabled();

  const TraceCategory* category_;
  const char* name_;
};

}  // namespace internal
}  // namespace debug
}  // namespace base

#define TRACE_EVENT_UID3(a, b) trace_event_unique_##a##b
#define TRACE_EVENT_UID2(a, b) TRACE_EVENT_UID3(a, b)
#define TRACE_EVENT_UID(name) TRACE_EVENT_UID2(name, __LINE__)

#define TRACE_EVENT0(category, name) TRACE_EVENT1(category, name, nullptr, 0)
#define TRACE_EVENT1(category, name, arg1_name, arg1_val) \
  TRACE_EVENT2(category, name, arg1_name, arg1_val, nullptr, 0)
#define TRACE_EVENT2(category, name, arg1_name, arg1_val, arg2_name, arg2_val) \
  static const base::debug::TraceCategory* TRACE_EVENT_UID(catstatic) =        \
      base::debug::TraceLog::GetCategory(category);                            \
  base::debug::internal::TraceEndOnScopeClose TRACE_EVENT_UID(profileScope);   \
  if (TRACE_EVENT_UID(catstatic)->enabled) {                                   \
    if (base::debug::TraceLog* trace_log =                                     \
            base::debug::TraceLog::GetInstance()) {                            \
      trace_log->AddTraceEvent(base::debug::TRACE_EVENT_PHASE_BEGIN,           \
                               TRACE_EVENT_UID(catstatic), name, arg1_name,    \
                               arg1_val, arg2_name, arg2_val, false);          \
      TRACE_EVENT_UID(profileScope)                                            \
          .Initialize(TRACE_EVENT_UID(catstatic), name);                       \
    }                                                                          \
  }

BASE_VARIANT_END

#endif  // BASE_DEBUG_TRACE_EVENT_H_
