// COM: GUID text, per-thread initialisation, the class table, BSTR/VARIANT,
// and an outside module's class created aggregated, released and unloaded.

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "platform/com.h"
#include "platform/modules.h"
#include "platform/oleauto.h"
#include "platform/test_modules/test_com_module.h"

namespace {

// clang-format off
DEFINE_GUID(CLSID_Example, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// A class id nothing registers.
DEFINE_GUID(CLSID_Unregistered, 0x8C1F3A52, 0x0D6E, 0x4B7A, 0x9E, 0x21, 0x5A, 0x77, 0x10, 0xC3, 0x4E, 0x90);
// ClassTableTest registers this id and takes it out again; the GUID tests use it for its text
// alone.
DEFINE_GUID(CLSID_Registered, 0x1B2C3D4E, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
// clang-format on

TEST(GuidTest, TextFormsRoundTrip) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. The
  // returned count includes the terminator.
  WCHAR text[39];
  ASSERT_EQ(39, StringFromGUID2(CLSID_Example, text, 39));
  EXPECT_STREQ(L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}", text);
  // One character short of the full text with its terminator: the answer is 0, not a truncated
  // string.
  EXPECT_EQ(0, StringFromGUID2(CLSID_Example, text, 38));

  CLSID parsed;
  // Parsing takes lower-case digits although formatting writes upper-case ones.
  ASSERT_EQ(S_OK, CLSIDFromString(L"{e436ebb3-524f-11ce-9f53-0020af0ba770}",
                                  &parsed));
  EXPECT_TRUE(IsEqualGUID(CLSID_Example, parsed));
  EXPECT_TRUE(parsed == CLSID_Example);
  EXPECT_FALSE(parsed != CLSID_Example);
  EXPECT_FALSE(CLSID_Example == GUID_NULL);

  // StringFromCLSID allocates the text, and the caller owns it until CoTaskMemFree below.
  LPOLESTR allocated = nullptr;
  ASSERT_EQ(S_OK, StringFromCLSID(CLSID_Registered, &allocated));
  IID back;
  EXPECT_EQ(S_OK, IIDFromString(allocated, &back));
  EXPECT_EQ(CLSID_Registered, back);
  CoTaskMemFree(allocated);
}

TEST(GuidTest, MalformedTextIsRejected) {
  const WCHAR* cases[] = {
      L"",
      L"E436EBB3-524F-11CE-9F53-0020AF0BA770",     // no braces
      L"{E436EBB3-524F-11CE-9F53-0020AF0BA77}",    // short
      L"{E436EBB3-524F-11CE-9F53-0020AF0BA7700}",  // long
      L"{E436EBB3-524F-11CE-9F53-0020AF0BA77G}",   // not hex
      L"{E436EBB3_524F-11CE-9F53-0020AF0BA770}",   // separator
      L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}x",  // trailing
  };
  for (const WCHAR* text : cases) {
    // Starts as a valid id, so the GUID_NULL check below proves that a failed parse clears the
    // output rather than leaving it alone.
    CLSID clsid = CLSID_Example;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(text, &clsid)) << text;
    EXPECT_EQ(GUID_NULL, clsid) << text;
  }
}

TEST(GuidTest, CreatedGuidsDifferAndAreVersion4) {
  GUID a, b;
  ASSERT_EQ(S_OK, CoCreateGuid(&a));
  ASSERT_EQ(S_OK, CoCreateGuid(&b));
  EXPECT_NE(a, b);
  // The top four bits of Data3 hold the version, 4 for random GUIDs. The top two bits of Data4[0]
  // hold the variant, binary 10, hence 0x80 under the mask 0xC0.
  EXPECT_EQ(0x4000, a.Data3 & 0xF000);
  EXPECT_EQ(0x80, a.Data4[0] & 0xC0);
}

TEST(ApartmentTest, CountsPerThread) {
  // A fresh thread starts with no COM state, and whatever is counted here stays off the thread
  // that runs the other tests.
  std::thread([] {
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // S_FALSE is still a success that counts, so it needs its own CoUninitialize. The refused mode
    // change on the next call does not count, which is why two CoUninitialize calls balance this
    // part.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(RPC_E_CHANGED_MODE,
              CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // Another thread starts from nothing.
    std::thread([] {
      EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      CoUninitialize();
    }).join();
    EXPECT_EQ(S_FALSE, OleInitialize(nullptr));  // COM was already there.
    OleUninitialize();
    CoUninitialize();
    CoUninitialize();
    // Fully uninitialised: the next call is a first one again.
    EXPECT_EQ(S_OK, OleInitialize(nullptr));
    EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
    OleUninitialize();
    OleUninitialize();
    CoUninitialize();  // Unbalanced: ignored.
    // S_OK rather than S_FALSE shows the thread is back at zero, and that the extra CoUninitialize
    // did not push the count below it: a count of -1 would have spoiled this first call.
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    CoUninitialize();
  }).join();
}

// A registered class of the layer: counts live objects.
std::atomic<int> g_live_registered{0};

// Reports its construction and destruction through g_live_registered, so the test can tell a
// leaked object from a released one.
class RegisteredObject final : public IPersist {
 public:
  RegisteredObject() { ++g_live_registered; }
  ~RegisteredObject() { --g_live_registered; }
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IPersist) {
      *object = static_cast<IPersist*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (!left)
      delete this;
    return left;
  }
  STDMETHODIMP GetClassID(CLSID* clsid) override {
    *clsid = CLSID_Registered;
    return S_OK;
  }

 private:
  // Starts at zero, unlike a factory that is born with one reference; CreateRegistered takes the
  // first reference itself.
  std::atomic<ULONG> references_{0};
};

// Holds a reference of its own across QueryInterface. On success the count goes 1, 2, 1 and the
// caller keeps the last one; on an unknown interface it goes 1, 0 and the Release deletes the
// object, so a failure leaks nothing.
HRESULT CreateRegistered(IUnknown* outer, REFIID iid, void** object) {
  if (outer)
    return CLASS_E_NOAGGREGATION;
  auto* created = new RegisteredObject();
  created->AddRef();
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

TEST(ClassTableTest, CreatesRegisteredClassesOnInitialisedThreads) {
  IPersist* persist = nullptr;
  ASSERT_EQ(S_OK, PlatformRegisterClass(CLSID_Registered, &CreateRegistered));
  // Registering needs no apartment but creating does. This must come before CoInitializeEx below,
  // and it relies on earlier tests having left this thread uninitialised.
  EXPECT_EQ(CO_E_NOTINITIALIZED,
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPersist, reinterpret_cast<void**>(&persist)));
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

  ASSERT_EQ(S_OK,
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPersist, reinterpret_cast<void**>(&persist)));
  CLSID clsid;
  persist->GetClassID(&clsid);
  EXPECT_EQ(CLSID_Registered, clsid);
  EXPECT_EQ(1, g_live_registered.load());
  // A return of zero shows that the creation handed out exactly one reference and kept none.
  EXPECT_EQ(0u, persist->Release());
  EXPECT_EQ(0, g_live_registered.load());

  // Any non-null address will do: the check after the failed creation then proves that
  // CoCreateInstance cleared the pointer.
  void* object = &clsid;
  EXPECT_EQ(E_NOINTERFACE,
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IClassFactory, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(0, g_live_registered.load());
  // The class is still registered here. The table serves in-process contexts, so asking for a
  // local server alone is answered as if the class were not there.
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_LOCAL_SERVER,
                             IID_IPersist, &object));
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IUnknown, &object));

  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Registered, CLSCTX_INPROC_SERVER,
                                   nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  // The factory stands in as some non-null outer. Because the interface asked for is not IUnknown,
  // ClassFactory refuses before it calls CreateRegistered, so the outer is never used.
  IUnknown* outer = factory;
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(outer, IID_IPersist, &object));
  // Without an outer the same factory creates normally, through the same function CoCreateInstance
  // uses.
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, &object));
  static_cast<IUnknown*>(object)->Release();
  factory->Release();

  // The table outlives the test, so the entry must go; the creation after it shows that removal
  // takes effect at once.
  EXPECT_EQ(S_OK, PlatformUnregisterClass(CLSID_Registered));
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_Registered, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPersist, &object));
  CoUninitialize();
}

TEST(AutomationTest, BstrKeepsLengthAndEmbeddedNulls) {
  BSTR text = SysAllocString(L"Default Device");
  EXPECT_EQ(14u, SysStringLen(text));
  EXPECT_EQ(14u * sizeof(OLECHAR), SysStringByteLen(text));
  EXPECT_STREQ(L"Default Device", text);
  // A scan for the terminator would stop after the first letter, so a length of 3 can come only
  // from the stored count.
  const WCHAR with_null[] = {L'a', L'\0', L'b'};
  BSTR counted = SysAllocStringLen(with_null, 3);
  EXPECT_EQ(3u, SysStringLen(counted));
  EXPECT_EQ(L'b', counted[2]);
  EXPECT_EQ(L'\0', counted[3]);
  EXPECT_EQ(0u, SysStringLen(nullptr));
  EXPECT_EQ(nullptr, SysAllocString(nullptr));

  VARIANT source, copy;
  VariantInit(&source);
  VariantInit(&copy);
  source.vt = VT_BSTR;
  // The variant takes over the string. VariantClear on the source frees it later, which is why
  // counted has no SysFreeString of its own below.
  source.bstrVal = counted;
  ASSERT_EQ(S_OK, VariantCopy(&copy, &source));
  // Different pointers mean each variant can be cleared without freeing the other's text.
  EXPECT_NE(counted, copy.bstrVal);
  EXPECT_EQ(3u, SysStringLen(copy.bstrVal));
  EXPECT_EQ(S_OK, VariantClear(&source));
  EXPECT_EQ(VT_EMPTY, source.vt);
  EXPECT_EQ(S_OK, VariantClear(&copy));
  SysFreeString(text);
  SysFreeString(nullptr);
}

// The controlling unknown of an aggregate: hands ITestValue out from the
// inner object and counts its own references.
class Outer : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    // Passes the request to the inner object's own unknown. The pointer that comes back counts on
    // this outer, as the test below checks.
    if (inner_ && riid == IID_ITestValue)
      return inner_->QueryInterface(riid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  // Never deletes: the outer lives on the test's stack, so the count is there to be inspected and
  // not to end its life.
  STDMETHODIMP_(ULONG) Release() override { return --references_; }

  ULONG references() const { return references_; }
  // Returned by reference so that CreateInstance can write the inner pointer straight into the
  // outer, and the test can clear it afterwards.
  IUnknown*& inner() { return inner_; }

 private:
  IUnknown* inner_ = nullptr;
  ULONG references_ = 1;
};

TEST(OutsideModuleTest, AggregatedObjectThroughClassFactoryThenUnload) {
  // Used at the very end to ask the loader about the file by its path.
  const std::string path =
      std::string(QIRVO_BINARY_DIR) + "/bin/test_com_module.so";
  HMODULE module = LoadLibraryW(L"test_com_module.dll");
  ASSERT_NE(nullptr, module);
  auto get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  auto can_unload = reinterpret_cast<LPFNCANUNLOADNOW>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  auto live_objects = reinterpret_cast<TestModuleLiveObjectsFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "TestModuleLiveObjects")));
  ASSERT_TRUE(get_class_object && can_unload && live_objects);

  IClassFactory* factory = nullptr;
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            get_class_object(CLSID_Example, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)));
  // The module is asked directly here, past the class table, so the test needs no CoInitializeEx.
  ASSERT_EQ(S_OK, get_class_object(CLSID_TestComObject, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));

  Outer outer;
  void* object = nullptr;
  // An aggregate's creator must ask for IUnknown, since that is the one interface that does not
  // delegate to the outer. Any other request is refused.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(&outer, IID_ITestValue, &object));
  ASSERT_EQ(S_OK,
            factory->CreateInstance(&outer, IID_IUnknown,
                                    reinterpret_cast<void**>(&outer.inner())));
  factory->Release();
  // The factory reference is gone, yet the live inner object still holds the module.
  EXPECT_EQ(S_FALSE, can_unload());

  // QueryInterface through the outer reaches the inner object; the
  // interface's IUnknown methods belong to the outer.
  ITestValue* value = nullptr;
  ASSERT_EQ(S_OK, outer.QueryInterface(IID_ITestValue,
                                       reinterpret_cast<void**>(&value)));
  // One reference from the outer's own start and one from the interface just handed out.
  EXPECT_EQ(2u, outer.references());
  LONG v = 0;
  EXPECT_EQ(S_OK, value->GetValue(&v));
  EXPECT_EQ(1234, v);
  IUnknown* identity = nullptr;
  // COM identity: asking any interface of an aggregate for IUnknown must lead to the outer. This
  // takes the outer to 3, and releasing identity brings it back to 2.
  ASSERT_EQ(S_OK, value->QueryInterface(IID_IUnknown,
                                        reinterpret_cast<void**>(&identity)));
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
  identity->Release();
  value->AddRef();
  EXPECT_EQ(3u, outer.references());
  value->Release();
  // The two releases undo the explicit AddRef and the one QueryInterface made: 3, 2, 1.
  value->Release();
  EXPECT_EQ(1u, outer.references());

  // This is the non-delegating unknown, so it counts for the inner object itself and reaching zero
  // destroys it. That has to happen before FreeLibrary, while the object's code is still mapped.
  EXPECT_EQ(0u, outer.inner()->Release());
  outer.inner() = nullptr;
  EXPECT_EQ(0, live_objects());
  EXPECT_EQ(S_OK, can_unload());
  EXPECT_TRUE(FreeLibrary(module));
  // RTLD_NOLOAD never loads anything: it returns a handle only if the library is already in the
  // process. Null therefore shows that FreeLibrary really unmapped the module.
  EXPECT_EQ(nullptr, dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD));
}

}  // namespace
