/*
 * Tests when a task wrapped in a closure is run and who deletes it. A counting task reports its
 * runs and its destruction through pointers to the test's locals, which can still be read once the
 * task is gone.
 */
#include "base/task_closure_adapter.h"

#include "gtest/gtest.h"

namespace {

// Counts its runs and its deletion.
class CountingTask : public Task {
 public:
  CountingTask(int* runs, bool* deleted) : runs_(runs), deleted_(deleted) {}
  ~CountingTask() override { *deleted_ = true; }
  void Run() override { ++*runs_; }

 private:
  int* runs_;
  bool* deleted_;
};

TEST(TaskClosureAdapterTest, RunsOnceAndDeletesTheTask) {
  int runs = 0;
  bool deleted = false;
  base::Closure closure = base::subtle::WrapTaskAsClosure(
      new CountingTask(&runs, &deleted), nullptr);
  base::Closure copy = closure;
  closure.Run();
  EXPECT_EQ(1, runs);
  EXPECT_TRUE(deleted);
  copy.Run();  // the same adapter: nothing left to run
  EXPECT_EQ(1, runs);

  runs = 0;
  deleted = false;
  base::subtle::RunTaskAsClosure(new CountingTask(&runs, &deleted));
  EXPECT_EQ(1, runs);
  EXPECT_TRUE(deleted);
}

TEST(TaskClosureAdapterTest, AnUnrunTaskIsDeletedUnlessLeakIsAsked) {
  struct Case {
    const char* name;
    bool leak;
    bool deleted;
  } cases[] = {{"kept by the loop's flag", true, false},
               {"deleted without it", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    bool deleted = false;
    // The adapter keeps a pointer to this variable and reads it when the closure dies, so it is
    // declared outside the closure's block.
    bool leak = c.leak;
    Task* task = new CountingTask(&runs, &deleted);
    { base::Closure closure = base::subtle::WrapTaskAsClosure(task, &leak); }
    EXPECT_EQ(0, runs);
    EXPECT_EQ(c.deleted, deleted);
    // With the flag set the adapter left the task alone, so the test still owns it and frees it.
    if (!deleted)
      delete task;
  }
}

}  // namespace
