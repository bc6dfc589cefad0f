#include "base/at_exit.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/lazy_instance.h"
#include "base/singleton.h"
#include "gtest/gtest.h"

namespace base {
namespace {

std::string g_log;

void AppendText(void* text) {
  g_log += static_cast<const char*>(text);
}

void AppendAndRegister(void* text) {
  AppendText(text);
  AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("[nested]"));
}

TEST(AtExitTest, RunsNewestFirstAndNestedNext) {
  g_log.clear();
  {
    AtExitManager manager;
    AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("1"));
    AtExitManager::RegisterCallback(&AppendAndRegister, const_cast<char*>("2"));
    AtExitManager::RegisterTask(Bind(&AppendText, const_cast<char*>("3")));
  }
  // A callback registered from inside another runs right after it, before
  // the older ones, and nothing runs twice.
  EXPECT_EQ("32[nested]1", g_log);

  g_log.clear();
  AtExitManager manager;
  AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("a"));
  AtExitManager::ProcessCallbacksNow();
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ("a", g_log);
}

// A callback that waits for another thread (a named thread being stopped)
// while that thread registers a callback of its own (a singleton made on its
// last task) must not deadlock; what the thread registered still runs.
void RegisterFromAnotherThreadAndWait(void* text) {
  AppendText(text);
  std::thread other([] {
    AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("[other]"));
  });
  other.join();
}

TEST(AtExitTest, CallbackMayWaitForAThreadThatRegisters) {
  g_log.clear();
  {
    AtExitManager manager;
    AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("1"));
    AtExitManager::RegisterCallback(&RegisterFromAnotherThreadAndWait,
                                    const_cast<char*>("2"));
  }
  EXPECT_EQ("2[other]1", g_log);
}

TEST(AtExitTest, ShadowingManagerRestoresThePrevious) {
  g_log.clear();
  AtExitManager outer;
  AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("outer"));
  {
    AtExitManager inner;
    AtExitManager::RegisterCallback(&AppendText, const_cast<char*>("inner"));
  }
  EXPECT_EQ("inner", g_log);
  AtExitManager::ProcessCallbacksNow();
  EXPECT_EQ("innerouter", g_log);
}

// Singletons that record their construction and destruction.
std::string g_events;

struct Second {
  Second() { g_events += "+B"; }
  virtual ~Second() { g_events += "-B"; }
  static Second* GetInstance() { return Singleton<Second>::get(); }
};

struct First {
  First() {
    g_events += "+A(";
    Second::GetInstance();  // Completes its construction before this one.
    g_events += ")";
  }
  virtual ~First() { g_events += "-A"; }
  static First* GetInstance() { return Singleton<First>::get(); }
};

TEST(SingletonTest, DestroyedInReverseOrderOfCompletion) {
  g_events.clear();
  {
    AtExitManager manager;
    First* first = First::GetInstance();
    EXPECT_EQ(first, First::GetInstance());
    EXPECT_EQ("+A(+B)", g_events);
  }
  EXPECT_EQ("+A(+B)-A-B", g_events);
  // After the manager has run, get() makes a fresh instance that is never
  // destroyed.
  g_events.clear();
  Second* fresh = Second::GetInstance();
  EXPECT_NE(nullptr, fresh);
  EXPECT_EQ("+B", g_events);
}

std::atomic<int> g_slow_constructions(0);

struct Slow {
  Slow() {
    ++g_slow_constructions;
    Sleep(20);
  }
};

TEST(SingletonTest, ConcurrentFirstUseConstructsOnce) {
  AtExitManager manager;
  std::vector<Slow*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&seen, i] { seen[i] = Singleton<Slow>::get(); });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(1, g_slow_constructions.load());
  for (Slow* s : seen)
    EXPECT_EQ(seen[0], s);
}

std::atomic<int> g_throwing_attempts(0);

struct ThrowsOnce {
  ThrowsOnce() {
    if (g_throwing_attempts++ == 0) {
      Sleep(30);  // Let the other thread start waiting.
      throw std::runtime_error("first construction fails");
    }
  }
};

TEST(SingletonTest, ThrowingConstructorDoesNotBlockLaterCallers) {
  AtExitManager manager;
  std::atomic<int> exceptions(0);
  // Whoever constructs first fails; the other caller is then waiting for
  // the instance, and must go on to make it instead of waiting for ever.
  auto use = [&exceptions]() -> ThrowsOnce* {
    try {
      return Singleton<ThrowsOnce>::get();
    } catch (const std::runtime_error&) {
      ++exceptions;
      return Singleton<ThrowsOnce>::get();
    }
  };
  ThrowsOnce* from_thread = nullptr;
  std::thread other([&] { from_thread = use(); });
  Sleep(5);
  ThrowsOnce* from_main = use();
  other.join();
  EXPECT_EQ(1, exceptions.load());
  EXPECT_EQ(2, g_throwing_attempts.load());
  EXPECT_NE(nullptr, from_main);
  EXPECT_EQ(from_main, from_thread);
}

struct InStaticMemory {
  InStaticMemory() { g_events += "+S"; }
  ~InStaticMemory() { g_events += "-S"; }
};

TEST(SingletonTest, StaticMemoryTraitsNeverResurrect) {
  typedef Singleton<InStaticMemory, StaticMemorySingletonTraits<InStaticMemory>>
      StaticSingleton;
  g_events.clear();
  {
    AtExitManager manager;
    EXPECT_NE(nullptr, StaticSingleton::get());
  }
  EXPECT_EQ("+S-S", g_events);
  EXPECT_EQ(nullptr, StaticSingleton::get());
  EXPECT_EQ(nullptr, StaticSingleton::get());
}

struct Counted {
  Counted() { g_events += "+L"; }
  ~Counted() { g_events += "-L"; }
  int value = 7;
};

LazyInstance<Counted> g_lazy(LINKER_INITIALIZED);

TEST(LazyInstanceTest, MadeOnceAndDestroyedAtExit) {
  g_events.clear();
  {
    AtExitManager manager;
    EXPECT_EQ(7, g_lazy.Get().value);
    EXPECT_EQ(&g_lazy.Get(), g_lazy.Pointer());
    EXPECT_EQ("+L", g_events);
  }
  EXPECT_EQ("+L-L", g_events);
  // Usable again afterwards (never destroyed without a manager).
  EXPECT_EQ(7, g_lazy.Get().value);
}

}  // namespace
}  // namespace base
