/*
 * Checks the reference counting and interface rules that DllRootObj takes from velk::Unknown, and
 * the life of the at-exit manager that its live objects share. TestObject reports its destruction
 * through pointers to the test's locals, since the object itself is gone by the time the test
 * looks. CountedSingleton shows whether library singletons survive or start afresh. The counts are
 * process-wide, so an object that a test leaves alive would upset the later ones.
 */
#include "kestrel/engine/modules/dll_root_obj.h"

#include "base/at_exit.h"
#include "base/singleton.h"
#include "gtest/gtest.h"

namespace {

// clang-format off
DEFINE_GUID(IID_ITestFaceA, 0x1B0C7E01, 0x3C7B, 0x4F1E, 0x9A, 0x11, 0x52, 0x0D, 0x7E, 0x31, 0x10, 0x01);
DEFINE_GUID(IID_ITestFaceB, 0x1B0C7E01, 0x3C7B, 0x4F1E, 0x9A, 0x11, 0x52, 0x0D, 0x7E, 0x31, 0x10, 0x02);
// The three ids differ only in their last byte, so a lookup has to compare the whole id to tell
// them apart.
DEFINE_GUID(IID_ITestOther, 0x1B0C7E01, 0x3C7B, 0x4F1E, 0x9A, 0x11, 0x52, 0x0D, 0x7E, 0x31, 0x10, 0x03);
// clang-format on

struct ITestFaceA : public IUnknown {
  virtual int A() = 0;
};
struct ITestFaceB : public IUnknown {
  virtual int B() = 0;
};

// An exported object with two faces that records its destruction.
class TestObject : public DllRootObj, public ITestFaceA, public ITestFaceB {
 public:
  explicit TestObject(int* destroyed, LONG* count_in_destructor = nullptr)
      : destroyed_(destroyed), count_in_destructor_(count_in_destructor) {}
  ~TestObject() override {
    ++*destroyed_;
    // Read while the destructor runs, the only moment at which the count during teardown can be
    // seen.
    if (count_in_destructor_)
      *count_in_destructor_ = ref_count_for_testing();
  }

  VELK_DECLARE_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    // A null |out| skips both branches and is left to the base class, which answers E_POINTER. The
    // casts matter: each face sits at its own address within the object.
    if (out && IsEqualIID(iid, IID_ITestFaceA))
      return GetInterface(static_cast<ITestFaceA*>(this), out);
    if (out && IsEqualIID(iid, IID_ITestFaceB))
      return GetInterface(static_cast<ITestFaceB*>(this), out);
    return DllRootObj::NonDelegatingQueryInterface(iid, out);
  }
  int A() override { return 1; }
  int B() override { return 2; }

 private:
  int* const destroyed_;
  LONG* const count_in_destructor_;
};

// A library singleton: counts how many were made.
class CountedSingleton {
 public:
  static CountedSingleton* GetInstance() {
    // The singleton registers with the current at-exit manager, so a DllRootObj has to be alive
    // when this is called.
    return base::Singleton<CountedSingleton>::get();
  }
  // Never set back, so a test compares it with a value read beforehand.
  static int made;

 private:
  friend struct base::DefaultSingletonTraits<CountedSingleton>;
  CountedSingleton() { ++made; }
};
int CountedSingleton::made = 0;

TEST(VelkUnknownTest, QueryInterfaceRules) {
  int destroyed = 0;
  TestObject* object = new TestObject(&destroyed);
  ITestFaceA* a = object;
  // A new object starts with a count of 0; this reference makes it 1.
  a->AddRef();

  EXPECT_EQ(E_POINTER, a->QueryInterface(IID_ITestFaceB, nullptr));
  EXPECT_EQ(1, object->ref_count_for_testing());

  // Starts out non-null so that the check below can see the failed query clear it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, a->QueryInterface(IID_ITestOther, &other));
  EXPECT_EQ(nullptr, other);

  // Every face yields the same identity for IUnknown, and one count.
  ITestFaceB* b = nullptr;
  ASSERT_EQ(S_OK,
            a->QueryInterface(IID_ITestFaceB, reinterpret_cast<void**>(&b)));
  EXPECT_EQ(2, b->B());
  IUnknown* via_a = nullptr;
  IUnknown* via_b = nullptr;
  ASSERT_EQ(S_OK,
            a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&via_a)));
  ASSERT_EQ(S_OK,
            b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&via_b)));
  EXPECT_EQ(via_a, via_b);
  EXPECT_EQ(object->GetNonDelegatingUnknown(), via_a);
  // One reference each for a, b, via_a and via_b.
  EXPECT_EQ(4, object->ref_count_for_testing());

  // Releases through different interfaces bring the same count down from 4 to 0, and only the last
  // one destroys the object.
  EXPECT_EQ(3u, via_a->Release());
  EXPECT_EQ(2u, via_b->Release());
  EXPECT_EQ(1u, b->Release());
  EXPECT_EQ(0, destroyed);
  EXPECT_EQ(0u, a->Release());
  EXPECT_EQ(1, destroyed);
}

TEST(VelkUnknownTest, LastReleaseDestroysOnceWithCountOne) {
  int destroyed = 0;
  LONG count_in_destructor = 0;
  TestObject* object = new TestObject(&destroyed, &count_in_destructor);
  object->NonDelegatingAddRef();
  EXPECT_EQ(0u, object->NonDelegatingRelease());
  EXPECT_EQ(1, destroyed);
  // With the count held at 1, a reference taken and dropped during teardown goes 1, 2, 1 and never
  // reaches zero a second time.
  EXPECT_EQ(1, count_in_destructor);
}

TEST(DllRootObjTest, FirstObjectMakesAtExitManagerLastEndsIt) {
  // Holds only if no earlier object in the process is still alive.
  ASSERT_EQ(0, DllRootObj::live_object_count());
  ASSERT_EQ(nullptr, DllRootObj::at_exit_manager());
  int destroyed = 0;

  TestObject* a = new TestObject(&destroyed);
  a->NonDelegatingAddRef();
  base::AtExitManager* manager = DllRootObj::at_exit_manager();
  ASSERT_NE(nullptr, manager);
  const int made_before = CountedSingleton::made;
  CountedSingleton* first = CountedSingleton::GetInstance();
  EXPECT_EQ(made_before + 1, CountedSingleton::made);

  TestObject* b = new TestObject(&destroyed);
  b->NonDelegatingAddRef();
  EXPECT_EQ(2, DllRootObj::live_object_count());
  EXPECT_EQ(manager, DllRootObj::at_exit_manager());

  // The object that made the manager goes first: the manager depends on the count and not on its
  // creator.
  a->NonDelegatingRelease();
  EXPECT_EQ(1, DllRootObj::live_object_count());
  EXPECT_EQ(manager, DllRootObj::at_exit_manager());
  EXPECT_EQ(first, CountedSingleton::GetInstance());

  b->NonDelegatingRelease();
  EXPECT_EQ(0, DllRootObj::live_object_count());
  EXPECT_EQ(nullptr, DllRootObj::at_exit_manager());
  EXPECT_EQ(2, destroyed);

  // A new activation starts from fresh singletons.
  TestObject* c = new TestObject(&destroyed);
  c->NonDelegatingAddRef();
  EXPECT_NE(nullptr, DllRootObj::at_exit_manager());
  CountedSingleton::GetInstance();
  // One singleton was made under a and b, and a second one under c, since the first ended with b.
  EXPECT_EQ(made_before + 2, CountedSingleton::made);
  c->NonDelegatingRelease();
  EXPECT_EQ(nullptr, DllRootObj::at_exit_manager());
}

}  // namespace
