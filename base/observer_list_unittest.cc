#include "base/observer_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

class Listener {
 public:
  virtual ~Listener() {}
  virtual void OnEvent(ObserverList<Listener>* list) = 0;
};

// Records its calls and runs an optional action while called.
class Recorder : public Listener {
 public:
  Recorder(std::string name, std::string* log) : name_(name), log_(log) {}
  void OnEvent(ObserverList<Listener>* list) override {
    *log_ += name_;
    if (action_)
      action_(list);
  }
  std::function<void(ObserverList<Listener>*)> action_;

 private:
  std::string name_;
  std::string* log_;
};

TEST(ObserverListTest, ChangesDuringAWalk) {
  std::string log;
  ObserverList<Listener> list;
  Recorder a("a", &log), b("b", &log), c("c", &log), added("+", &log);
  list.AddObserver(&a);
  list.AddObserver(&b);
  list.AddObserver(&c);
#if defined(NDEBUG)
  list.AddObserver(&a);  // Never twice.
#else
  EXPECT_DEATH(list.AddObserver(&a), "Observers can only be added once");
#endif

  // a removes itself, then removes the next one (b), then adds one.
  a.action_ = [&](ObserverList<Listener>* l) {
    l->RemoveObserver(&a);
    l->RemoveObserver(&b);
    l->AddObserver(&added);
  };
  FOR_EACH_OBSERVER(Listener, list, OnEvent(&list));
  EXPECT_EQ("ac+", log);       // b skipped; the new one is called in this walk.
  EXPECT_EQ(2u, list.size());  // Compacted after the walk.

  log.clear();
  FOR_EACH_OBSERVER(Listener, list, OnEvent(&list));
  EXPECT_EQ("c+", log);
}

TEST(ObserverListTest, ExistingOnlySkipsAdditions) {
  std::string log;
  ObserverList<Listener> list(ObserverList<Listener>::NOTIFY_EXISTING_ONLY);
  Recorder a("a", &log), added("+", &log);
  a.action_ = [&](ObserverList<Listener>* l) { l->AddObserver(&added); };
  list.AddObserver(&a);
  FOR_EACH_OBSERVER(Listener, list, OnEvent(&list));
  EXPECT_EQ("a", log);
  EXPECT_TRUE(list.HasObserver(&added));
}

TEST(ObserverListTest, NestedWalksCompactOnlyAtTheEnd) {
  std::string log;
  ObserverList<Listener> list;
  Recorder a("a", &log), b("b", &log);
  int depth = 0;
  a.action_ = [&](ObserverList<Listener>* l) {
    if (depth++ == 0) {
      l->RemoveObserver(&b);
      FOR_EACH_OBSERVER(Listener, *l, OnEvent(l));  // Inner walk.
      EXPECT_EQ(2u, l->size());  // The outer walk still holds b's slot.
    }
  };
  list.AddObserver(&a);
  list.AddObserver(&b);
  FOR_EACH_OBSERVER(Listener, list, OnEvent(&list));
  EXPECT_EQ("aa", log);
  EXPECT_EQ(1u, list.size());
}

TEST(ObserverListTest, OwnerDestroyedDuringTheWalk) {
  std::string log;
  auto* list = new ObserverList<Listener>;
  Recorder a("a", &log), b("b", &log);
  a.action_ = [&](ObserverList<Listener>* l) { delete l; };
  list->AddObserver(&a);
  list->AddObserver(&b);
  FOR_EACH_OBSERVER(Listener, *list, OnEvent(list));
  EXPECT_EQ("a", log);  // The walk ended without touching freed memory.
}

}  // namespace
