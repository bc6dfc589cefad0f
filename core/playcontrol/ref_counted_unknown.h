// The IUnknown convention for the program's objects that cross into the
// player core: made with new, the count starts at 0 and the release that
// brings it back to 0 deletes the object. It answers IUnknown and, when
// given, the one interface identifier of |Interface|.

#ifndef CORE_PLAYCONTROL_REF_COUNTED_UNKNOWN_H_
#define CORE_PLAYCONTROL_REF_COUNTED_UNKNOWN_H_

#include <atomic>

#include "platform/com.h"

template <class Interface>
class RefCountedUnknown : public Interface {
 public:
  RefCountedUnknown(const RefCountedUnknown&) = delete;
  RefCountedUnknown& operator=(const RefCountedUnknown&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) ||
        (interface_id_ && IsEqualIID(iid, *interface_id_))) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++ref_count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG count = --ref_count_;
    if (count == 0)
      delete this;
    return count;
  }

  ULONG ref_count_for_testing() const { return ref_count_; }

 protected:
  // |interface_id| null: the interface has no identifier of its own.
  explicit RefCountedUnknown(const IID* interface_id)
      : interface_id_(interface_id) {}
  virtual ~RefCountedUnknown() = default;

 private:
  const IID* const interface_id_;
  std::atomic<ULONG> ref_count_{0};
};

#endif  // CORE_PLAYCONTROL_REF_COUNTED_UNKNOWN_H_
