/*
 * Checks that a ScopedObserver undoes its registrations, both when it leaves scope and when asked
 * earlier. The sources are a plain observer list and a class with its own method names, so both
 * forms of Add are used. In each test the sources and the observer are declared before the
 * ScopedObserver, because its destructor still calls into them.
 */
#include "base/scoped_observer.h"

#include "base/observer_list.h"
#include "gtest/gtest.h"

namespace {

class Observer {
 public:
  void OnEvent() { ++events; }
  int events = 0;
};

// A source whose methods carry their observer kind in their names.
class NamedSource {
 public:
  void AddLoginObserver(Observer* observer) { list.AddObserver(observer); }
  // Returns bool where the adder returns void, so the test also covers Add's separate result types
  // for the two methods.
  bool RemoveLoginObserver(Observer* observer) {
    list.RemoveObserver(observer);
    return true;
  }
  ObserverList<Observer> list;
};

TEST(ScopedObserverTest, LeavingScopeRemovesFromEverySource) {
  ObserverList<Observer> plain;
  NamedSource named;
  Observer observer;
  {
    base::ScopedObserver<Observer> scoped(&observer);
    scoped.Add(&plain);
    scoped.Add(&named, &NamedSource::AddLoginObserver,
               &NamedSource::RemoveLoginObserver);
    EXPECT_TRUE(plain.HasObserver(&observer));
    EXPECT_TRUE(named.list.HasObserver(&observer));
    EXPECT_TRUE(scoped.IsObserving(&named));
    // Notifies the plain list alone, hence one event although two sources are registered.
    FOR_EACH_OBSERVER(Observer, plain, OnEvent());
    EXPECT_EQ(1, observer.events);
  }
  EXPECT_FALSE(plain.HasObserver(&observer));
  EXPECT_FALSE(named.list.HasObserver(&observer));
  // The count stays at 1 because the list no longer holds the observer.
  FOR_EACH_OBSERVER(Observer, plain, OnEvent());
  EXPECT_EQ(1, observer.events);
}

TEST(ScopedObserverTest, RemoveOneSourceKeepsTheOthers) {
  ObserverList<Observer> first;
  ObserverList<Observer> second;
  Observer observer;
  base::ScopedObserver<Observer> scoped(&observer);
  scoped.Add(&first);
  scoped.Add(&second);
  scoped.Remove(&first);
  scoped.Remove(&first);  // no longer registered: nothing happens
  EXPECT_FALSE(first.HasObserver(&observer));
  EXPECT_TRUE(second.HasObserver(&observer));
  EXPECT_FALSE(scoped.IsObserving(&first));
  scoped.RemoveAll();
  EXPECT_FALSE(second.HasObserver(&observer));
  EXPECT_FALSE(scoped.IsObservingAny());
}

}  // namespace
