// The IUnknown convention for the library's objects, which are created with
// new and found only through exported factories and QueryInterface.
//
// A class lists velk::Unknown first and its interfaces after it, puts
// VELK_DECLARE_IUNKNOWN in its public section (one set of IUnknown
// operations serves every face) and overrides NonDelegatingQueryInterface
// only. Every face reaches the outer unknown: the object itself, or the
// aggregating object when one was given to the constructor.

#ifndef KESTREL_FOUNDATION_VELK_UNKNOWN_H_
#define KESTREL_FOUNDATION_VELK_UNKNOWN_H_

#include "platform/com.h"

namespace velk {

class NonDelegatingUnknown {
 public:
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  virtual ~NonDelegatingUnknown() = default;
};

class Unknown : public NonDelegatingUnknown {
 public:
  // |outer| null: the object is its own outer unknown.
  explicit Unknown(IUnknown* outer = nullptr);
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  ~Unknown() override;

  // IID_IUnknown yields the primary (non-delegating) unknown; anything else
  // E_NOINTERFACE.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // The non-delegating unknown as an IUnknown: what an aggregating object
  // keeps, and what IID_IUnknown answers through every face.
  IUnknown* GetNonDelegatingUnknown() { return &inner_; }

  // The unknown every face forwards to.
  IUnknown* GetOwner() { return outer_; }

  LONG ref_count_for_testing() const { return ref_count_; }

 protected:
  // For overrides of NonDelegatingQueryInterface: stores |face| in |out|
  // and takes a reference through it.
  static HRESULT GetInterface(IUnknown* face, void** out);

 private:
  // An IUnknown whose operations are the non-delegating ones.
  class Inner : public IUnknown {
   public:
    explicit Inner(Unknown* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      return owner_->NonDelegatingQueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
      return owner_->NonDelegatingAddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override {
      return owner_->NonDelegatingRelease();
    }

   private:
    Unknown* const owner_;
  };

  volatile LONG ref_count_ = 0;
  Inner inner_;
  IUnknown* const outer_;
};

}  // namespace velk

// The IUnknown operations of every face of a velk::Unknown class.
#define VELK_DECLARE_IUNKNOWN                                                 \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { \
    return GetOwner()->QueryInterface(iid, out);                              \
  }                                                                           \
  ULONG STDMETHODCALLTYPE AddRef() override {                                 \
    return GetOwner()->AddRef();                                              \
  }                                                                           \
  ULONG STDMETHODCALLTYPE Release() override {                                \
    return GetOwner()->Release();                                             \
  }

#endif  // KESTREL_FOUNDATION_VELK_UNKNOWN_H_
