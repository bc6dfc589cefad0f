/*
 * Checks the adapter's class name and log records, using two empty singletons and a recorder that
 * stands in for the log output. Each test has its own AtExitManager, whose end destroys the
 * singletons made under it, so a later test constructs the same class afresh. The logging tests
 * install the recorder before that scope and remove it afterwards, so destructor records are
 * caught too.
 */
#include "common/singleton_adapter.h"

#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/lock.h"
#include "common/id_generater.h"
#include "common/log_output.h"
#include "common/thread_pool.h"
#include "gtest/gtest.h"

class AdapterProbeA : public SingletonAdapter<AdapterProbeA> {
 private:
  // The traits create the object, so they need access to the private constructor.
  friend struct DefaultSingletonTraits<AdapterProbeA>;
  AdapterProbeA() {}
};

class AdapterProbeB : public SingletonAdapter<AdapterProbeB> {
 private:
  friend struct DefaultSingletonTraits<AdapterProbeB>;
  AdapterProbeB() {}
};

namespace {

// Keeps each record as its text, "@" and its line number, in order of arrival. The lock covers
// Write only; the tests read the list after the threads are joined and the output is unset.
class LineRecorder : public qirvo::LogOutput {
 public:
  bool IsEnabled() override { return true; }
  void Write(const qirvo::LogRecord& record) override {
    base::AutoLock lock(lock_);
    EXPECT_EQ(L"common/SingletonAdapter", record.file_name());
    lines.push_back(record.text() + L"@" + std::to_wstring(record.line()));
  }
  std::vector<std::wstring> lines;

 private:
  base::Lock lock_;
};

TEST(SingletonAdapterTest, ClassNameIsTheAdapterOfTheClass) {
  base::AtExitManager exit_manager;
  EXPECT_EQ(L"SingletonAdapter<class AdapterProbeA>",
            AdapterProbeA::GetInstance()->GetClassName());
}

TEST(SingletonAdapterTest, LogsConstructionOnceAndDestructionInReverse) {
  LineRecorder recorder;
  qirvo::SetLogOutput(&recorder);
  {
    base::AtExitManager exit_manager;
    std::vector<std::thread> threads;
    // One slot per thread, so the threads can store their pointers without a lock.
    std::vector<AdapterProbeA*> seen(8);
    for (int i = 0; i < 8; ++i)
      threads.emplace_back(
          [&seen, i] { seen[i] = AdapterProbeA::GetInstance(); });
    // The joins must come before the slots are read.
    for (std::thread& t : threads)
      t.join();
    for (AdapterProbeA* p : seen)
      EXPECT_EQ(seen[0], p);
    // Made after the first probe, so it must be destroyed before it.
    AdapterProbeB::GetInstance();
  }
  // The recorder is a local object, so it is unset before it goes out of scope.
  qirvo::SetLogOutput(nullptr);
  // Eight threads asked for the first probe, yet only one constructor record may appear.
  const std::vector<std::wstring> expected = {
      L"SingletonAdapter<class AdapterProbeA> Constructor@18",
      L"SingletonAdapter<class AdapterProbeB> Constructor@18",
      L"SingletonAdapter<class AdapterProbeB> Destructor@19",
      L"SingletonAdapter<class AdapterProbeA> Destructor@19",
  };
  EXPECT_EQ(expected, recorder.lines);
}

// The shared services are adapters too: their lines come from the adapter,
// and the adapter's two virtual operations are theirs.
TEST(SingletonAdapterTest, ThreadPoolAndIdSourceAreAdapters) {
  LineRecorder recorder;
  qirvo::SetLogOutput(&recorder);
  {
    base::AtExitManager exit_manager;
    // Holding the services by adapter pointers makes the test compile only if both derive from
    // their own adapter.
    SingletonAdapter<ThreadPool>* pool = ThreadPool::GetInstance();
    SingletonAdapter<IdGenerater>* ids = IdGenerater::GetInstance();
    EXPECT_EQ(L"SingletonAdapter<class ThreadPool>", pool->GetClassName());
    EXPECT_EQ(L"SingletonAdapter<class IdGenerater>", ids->GetClassName());
  }
  qirvo::SetLogOutput(nullptr);
  const std::vector<std::wstring> expected = {
      L"SingletonAdapter<class ThreadPool> Constructor@18",
      L"SingletonAdapter<class IdGenerater> Constructor@18",
      L"SingletonAdapter<class IdGenerater> Destructor@19",
      L"SingletonAdapter<class ThreadPool> Destructor@19",
  };
  EXPECT_EQ(expected, recorder.lines);
}

}  // namespace
