/*
 * Checks that weak pointers read null once their owner is destroyed or invalidates them, whether
 * they come from SupportsWeakPtr or from a WeakPtrFactory member, and that copies can be dropped
 * on another thread.
 */
#include "base/weak_ptr.h"

#include <thread>

#include "gtest/gtest.h"

namespace base {
namespace {

struct Base : public SupportsWeakPtr<Base> {
  virtual ~Base() {}
};
struct Derived : public Base {
  Derived() : factory(this) {}
  WeakPtrFactory<Derived> factory;
};

struct Owner {
  Owner() : factory(this) {}
  WeakPtrFactory<Owner> factory;
};

TEST(WeakPtrTest, NullAfterOwnerGoes) {
  WeakPtr<Base> ptr;
  EXPECT_EQ(nullptr, ptr.get());
  {
    Derived object;
    ptr = object.AsWeakPtr();
    EXPECT_EQ(&object, ptr.get());
    WeakPtr<Derived> derived = object.factory.GetWeakPtr();
    WeakPtr<Base> converted = derived;  // Derived converts to base.
    EXPECT_EQ(&object, converted.get());
    WeakPtr<Base> copy = ptr;
    EXPECT_EQ(&object, copy.get());
  }
  // The pointer still holds a count on the flag, so this reads the flag and not the destroyed
  // object.
  EXPECT_EQ(nullptr, ptr.get());
}

TEST(WeakPtrTest, FactoryInvalidateThenNewPointer) {
  Owner owner;
  WeakPtr<Owner> old_ptr = owner.factory.GetWeakPtr();
  EXPECT_TRUE(owner.factory.HasWeakPtrs());
  owner.factory.InvalidateWeakPtrs();
  EXPECT_EQ(nullptr, old_ptr.get());
  EXPECT_FALSE(owner.factory.HasWeakPtrs());
  WeakPtr<Owner> new_ptr = owner.factory.GetWeakPtr();
  EXPECT_EQ(&owner, new_ptr.get());
  EXPECT_EQ(nullptr, old_ptr.get());  // Old ones stay null.
  new_ptr.reset();
  EXPECT_EQ(nullptr, new_ptr.get());
}

TEST(WeakPtrTest, CopiesMayDieOnOtherThreads) {
  Owner* owner = new Owner;
  WeakPtr<Owner> ptr = owner->factory.GetWeakPtr();
  // The lambda is mutable because reset changes its captured copy. Joining first means the copy is
  // gone before the owner is deleted.
  std::thread([copy = ptr]() mutable { copy.reset(); }).join();
  delete owner;
  EXPECT_EQ(nullptr, ptr.get());
}

}  // namespace
}  // namespace base
