/*
 * Records begin and end events into one in-memory buffer, filtered by category. An event site
 * looks its category up once and keeps the pointer into a fixed table, so changing the enabled
 * flags in that table switches sites that have already run. The log's lock guards the buffer, the
 * patterns, the thread names and additions to the table, while event sites read the flags without
 * it. AddTraceEvent therefore tests the flag again under the lock before it stores anything.
 */
#include "base/debug/trace_event.h"

#include <string.h>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/string_util.h"
#include "base/threading/platform_thread.h"
#include "base/threading/thread_local.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {
namespace debug {

namespace {

// Entry 0 answers lookups after the log is gone, entry 1 lookups once the
// table is full; neither is ever enabled.
TraceCategory g_categories[TRACE_EVENT_MAX_CATEGORIES] = {
    {"tracing already shutdown", false},
    {"tracing categories exhausted; must increase TRACE_EVENT_MAX_CATEGORIES",
     false},
};
const TraceCategory* const g_category_already_shutdown = &g_categories[0];
const TraceCategory* const g_category_categories_exhausted = &g_categories[1];
// The next free entry; it starts past the two reserved ones and only grows, so pointers held by
// event sites stay valid.
int g_category_index = 2;

// Whether this thread's name has been recorded.
ThreadLocalBoolean& ThreadNameRecorded() {
  static NoDestructor<ThreadLocalBoolean> recorded;
  return *recorded;
}

typedef Singleton<TraceLog, StaticMemorySingletonTraits<TraceLog>>
    TraceLogSingleton;

}  // namespace

// TraceEvent -----------------------------------------------------------------

TraceEvent::TraceEvent()
    : process_id_(0),
      thread_id_(0),
      phase_(TRACE_EVENT_PHASE_BEGIN),
      category_(nullptr),
      name_(nullptr) {
  arg_names_[0] = arg_names_[1] = nullptr;
}

TraceEvent::TraceEvent(unsigned long process_id,
                       unsigned long thread_id,
                       TimeTicks timestamp,
                       TraceEventPhase phase,
                       const TraceCategory* category,
                       const char* name,
                       const char* arg1_name,
                       const TraceValue& arg1_value,
                       const char* arg2_name,
                       const TraceValue& arg2_value,
                       bool copy)
    : process_id_(process_id),
      thread_id_(thread_id),
      timestamp_(timestamp),
      phase_(phase),
      category_(category),
      name_(name) {
  arg_names_[0] = arg1_name;
  arg_names_[1] = arg2_name;
  arg_values_[0] = arg1_value;
  arg_values_[1] = arg2_value;
  // Without |copy| the event keeps the caller's name pointers, so that text must outlive the
  // event.
  if (copy) {
    name_ = Keep(name_);
    for (int i = 0; i < kNumArgs; ++i)
      arg_names_[i] = Keep(arg_names_[i]);
  }
  // Values of type TRACE_TYPE_STRING are copied whatever |copy| says; static strings stay as plain
  // pointers.
  for (int i = 0; i < kNumArgs; ++i) {
    if (arg_values_[i].type() == TraceValue::TRACE_TYPE_STRING)
      arg_values_[i].set_string(Keep(arg_values_[i].as_string()));
  }
}

TraceEvent::~TraceEvent() {}

// An event keeps at most five texts: its name, two argument names and two string values, which is
// the 1 + 2 * 2 reserved below. Growing past that would move the strings, and a short string's
// characters may lie inside the string object, leaving earlier c_str() results dangling. Copies of
// the event share the counted storage, so their pointers stay valid too.
const char* TraceEvent::Keep(const char* text) {
  if (!text)
    return nullptr;
  if (!copied_strings_.get())
    copied_strings_ = new StringStorage;
  // Reserve first so earlier copies never move.
  if (copied_strings_->strings.capacity() == 0)
    copied_strings_->strings.reserve(1 + 2 * kNumArgs);
  copied_strings_->strings.push_back(text);
  return copied_strings_->strings.back().c_str();
}

// TraceLog -------------------------------------------------------------------

// static
TraceLog* TraceLog::GetInstance() {
  return TraceLogSingleton::get();
}

TraceLog::TraceLog() : enabled_(false) {}

TraceLog::~TraceLog() {}

// static
const TraceCategory* TraceLog::GetCategory(const char* name) {
  TraceLog* tracelog = GetInstance();
  if (!tracelog) {
    CHECK(!g_category_already_shutdown->enabled);
    return g_category_already_shutdown;
  }
  return tracelog->GetCategoryInternal(name);
}

const TraceCategory* TraceLog::GetCategoryInternal(const char* name) {
  // Held over both search and insertion, so two threads asking for the same new name get one
  // entry.
  AutoLock lock(lock_);
  DCHECK(!strchr(name, '"')) << "Category names may not contain double quote";
  for (int i = 0; i < g_category_index; ++i) {
    if (strcmp(g_categories[i].name, name) == 0)
      return &g_categories[i];
  }
  DCHECK(g_category_index < TRACE_EVENT_MAX_CATEGORIES)
      << "must increase TRACE_EVENT_MAX_CATEGORIES";
  if (g_category_index >= TRACE_EVENT_MAX_CATEGORIES)
    return g_category_categories_exhausted;
  TraceCategory* category = &g_categories[g_category_index++];
  category->name = name;  // Static text of the event site.
  // A category first met while tracing is on has to pick up its state here, since
  // RefreshCategories() has already run.
  category->enabled = enabled_ && IsCategoryEnabled(name);
  return category;
}

// Call with lock_ held. Any included pattern makes the excluded list irrelevant: a category that
// matches both lists is on.
bool TraceLog::IsCategoryEnabled(const char* name) const {
  if (!included_categories_.empty()) {
    for (const std::string& pattern : included_categories_) {
      if (MatchPattern(name, pattern))
        return true;
    }
    return false;
  }
  for (const std::string& pattern : excluded_categories_) {
    if (MatchPattern(name, pattern))
      return false;
  }
  return true;
}

void TraceLog::RefreshCategories() {
  // Entries 0 and 1 stay off.
  for (int i = 2; i < g_category_index; ++i)
    g_categories[i].enabled =
        enabled_ && IsCategoryEnabled(g_categories[i].name);
}

void TraceLog::SetEnabledForTesting(bool enabled,
                                    const std::vector<std::string>& included,
                                    const std::vector<std::string>& excluded) {
  AutoLock lock(lock_);
  enabled_ = enabled;
  included_categories_ = included;
  excluded_categories_ = excluded;
  // Needed for categories already in the table, whose flags were worked out from the old patterns.
  RefreshCategories();
}

void TraceLog::SetBufferFullCallback(const Closure& callback) {
  AutoLock lock(lock_);
  buffer_full_callback_ = callback;
}

std::vector<TraceEvent> TraceLog::TakeEventsForTesting() {
  AutoLock lock(lock_);
  std::vector<TraceEvent> events;
  // Leaves the buffer empty, so recording can go on after it was full, and event indexes start
  // again at 0.
  events.swap(logged_events_);
  return events;
}

std::string TraceLog::GetThreadNamesForTesting(unsigned long thread_id) {
  AutoLock lock(lock_);
  auto it = thread_names_.find(thread_id);
  return it == thread_names_.end() ? std::string() : it->second;
}

int TraceLog::AddTraceEvent(TraceEventPhase phase,
                            const TraceCategory* category,
                            const char* name,
                            const char* arg1_name,
                            TraceValue arg1_val,
                            const char* arg2_name,
                            TraceValue arg2_val,
                            bool copy) {
  DCHECK(name);
  // Read before taking the lock, so time spent waiting for it does not shift the event's
  // timestamp.
  TimeTicks now = TimeTicks::HighResNow();
  Closure buffer_full_callback_copy;
  int ret_begin_id = -1;
  {
    AutoLock lock(lock_);
    // The caller's test ran without the lock, so the category may have been switched off since. A
    // full buffer drops new events and keeps the old ones.
    if (!category->enabled || logged_events_.size() >= kTraceEventBufferSize)
      return -1;

    unsigned long thread_id = PlatformThread::CurrentId();

    // The flag is per thread, so the name is looked up only with the thread's first stored event;
    // a later rename is not noticed.
    ThreadLocalBoolean& recorded = ThreadNameRecorded();
    if (!recorded.Get()) {
      recorded.Set(true);
      const char* thread_name = PlatformThread::GetName();
      std::string new_name = thread_name ? thread_name : "";
      auto existing = thread_names_.find(thread_id);
      if (existing == thread_names_.end()) {
        thread_names_[thread_id] = new_name;
      } else {
        // A reused thread id: keep every name it went by.
        std::vector<std::string> names;
        // Names are joined with commas: an id used by "io" and then by "worker" reads "io,worker",
        // and a second "io" adds nothing.
        Tokenize(existing->second, ",", &names);
        if (std::find(names.begin(), names.end(), new_name) == names.end())
          existing->second += "," + new_name;
      }
    }

    // The size before the push is the index the new event gets.
    ret_begin_id = static_cast<int>(logged_events_.size());
    logged_events_.push_back(TraceEvent(GetCurrentProcessId(), thread_id, now,
                                        phase, category, name, arg1_name,
                                        arg1_val, arg2_name, arg2_val, copy));

    // True only for the event that fills the last place, the 500000th; later calls return early
    // above, so the callback runs once per filling.
    if (logged_events_.size() == kTraceEventBufferSize)
      buffer_full_callback_copy = buffer_full_callback_;
  }
  // Run outside the lock: the callback may read the log.
  if (!buffer_full_callback_copy.is_null())
    buffer_full_callback_copy.Run();
  return ret_begin_id;
}

namespace internal {

// Tests the flag and the instance again, because tracing may have stopped or the log may have been
// destroyed since the begin event. In either case the begin event stays without an end.
void TraceEndOnScopeClose::AddEventIfEnabled() {
  if (category_->enabled) {
    if (TraceLog* trace_log = TraceLog::GetInstance()) {
      trace_log->AddTraceEvent(TRACE_EVENT_PHASE_END, category_, name_, nullptr,
                               TraceValue(), nullptr, TraceValue(), false);
    }
  }
}

}  // namespace internal
}  // namespace debug
}  // namespace base

BASE_VARIANT_END
