/*
 * Takes the trace log through one life: off, switched on by a pattern, switched off by an
 * exclusion, then destroyed. The steps share one log and one event buffer, so their order matters:
 * the later counts hold only if each earlier take has emptied the buffer.
 */
#include "base/debug/trace_event.h"

#include "base/at_exit.h"
#include "base/threading/platform_thread.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace base {
namespace debug {
namespace {

// One call gives two events, a begin and an end, in the category "task" that the patterns below
// match or exclude.
void TracedWork() {
  TRACE_EVENT2("task", "MessageLoop::RunTask", "src_file", "a.cc", "src_func",
               "Work");
}

TEST(TraceEventTest, OffUnlessEnabledAndGoneAfterExit) {
  {
    // Lives only as long as this block, because the checks after it expect this destructor to have
    // taken the log down.
    AtExitManager manager;
    TraceLog* log = TraceLog::GetInstance();
    ASSERT_NE(nullptr, log);
    TracedWork();  // The category is off: nothing is recorded.
    EXPECT_TRUE(log->TakeEventsForTesting().empty());

    PlatformThread::SetName("QirvoMainThread");
    log->SetEnabledForTesting(true, {"t*"}, {});
    TracedWork();
    std::vector<TraceEvent> events = log->TakeEventsForTesting();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(TRACE_EVENT_PHASE_BEGIN, events[0].phase());
    EXPECT_EQ(TRACE_EVENT_PHASE_END, events[1].phase());
    EXPECT_EQ(static_cast<unsigned long>(GetCurrentProcessId()),
              events[0].process_id());
    EXPECT_STREQ("MessageLoop::RunTask", events[0].name());
    EXPECT_STREQ("src_file", events[0].arg_name(0));
    EXPECT_STREQ("Work", events[0].arg_value(1).as_string());
    EXPECT_EQ("QirvoMainThread",
              log->GetThreadNamesForTesting(PlatformThread::CurrentId()));

    // Copied strings outlive the caller's buffer.
    char name[] = "copied";
    log->AddTraceEvent(TRACE_EVENT_PHASE_BEGIN, TraceLog::GetCategory("task"),
                       name, "arg", TraceValue::StringCopy(name), nullptr,
                       TraceValue(), true);
    // A log that had kept the pointer would now read "Xopied" for both the name and the argument.
    name[0] = 'X';
    events = log->TakeEventsForTesting();
    ASSERT_EQ(1u, events.size());
    EXPECT_STREQ("copied", events[0].name());
    EXPECT_STREQ("copied", events[0].arg_value(0).as_string());

    // Excluded patterns switch categories off.
    log->SetEnabledForTesting(true, {}, {"ta?k"});
    TracedWork();
    EXPECT_TRUE(log->TakeEventsForTesting().empty());
  }
  // After the at-exit manager destroyed it the log stays gone.
  EXPECT_EQ(nullptr, TraceLog::GetInstance());
  // A category pointer is still handed out here, so the traced call below has one to look at.
  EXPECT_STREQ("tracing already shutdown", TraceLog::GetCategory("new")->name);
  TracedWork();
}

}  // namespace
}  // namespace debug
}  // namespace base
