// Walking a filter's pins and a pin's media types with small selector and
// handler objects, and the pin look-ups the graph builder is made of.

#ifndef KESTREL_FOUNDATION_PIN_ENUMERATION_H_
#define KESTREL_FOUNDATION_PIN_ENUMERATION_H_

#include <list>

#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/dshow.h"

using PinList = std::list<ComPtr<IPin>>;

template <typename T>
class EnumSelector {
 public:
  virtual ~EnumSelector() = default;
  virtual bool Select(T* item) = 0;
};

// Receives each selected item with its reference. Returns true to go on.
template <typename T>
class EnumHandler {
 public:
  virtual ~EnumHandler() = default;
  virtual bool Handle(T* item) = 0;
};

class PinDirectionSelector : public EnumSelector<IPin> {
 public:
  explicit PinDirectionSelector(PIN_DIRECTION direction)
      : direction_(direction) {}
  bool Select(IPin* pin) override;

 private:
  const PIN_DIRECTION direction_;
};

class PinConnectionStateSelector : public EnumSelector<IPin> {
 public:
  explicit PinConnectionStateSelector(bool connected) : connected_(connected) {}
  bool Select(IPin* pin) override;

 private:
  const bool connected_;
};

class PinConnectionMajorTypeSelector : public EnumSelector<IPin> {
 public:
  explicit PinConnectionMajorTypeSelector(const GUID& major_type)
      : major_type_(major_type) {}
  bool Select(IPin* pin) override;

 private:
  const GUID major_type_;
};

// Both selectors (the second asked only when the first agrees), or either.
template <typename T>
class CompoundSelector : public EnumSelector<T> {
 public:
  CompoundSelector(EnumSelector<T>* first, EnumSelector<T>* second, bool both)
      : first_(first), second_(second), both_(both) {}
  bool Select(T* item) override {
    if (both_)
      return first_->Select(item) && second_->Select(item);
    return first_->Select(item) || second_->Select(item);
  }

 private:
  EnumSelector<T>* const first_;
  EnumSelector<T>* const second_;
  const bool both_;
};

// Keeps the item (and its reference) in |*out|.
template <typename T>
class SimpleCollector : public EnumHandler<T> {
 public:
  explicit SimpleCollector(T** out) : out_(out) {}
  bool Handle(T* item) override;

 private:
  T** const out_;
};

template <>
inline bool SimpleCollector<IPin>::Handle(IPin* pin) {
  if (*out_)
    (*out_)->Release();
  *out_ = pin;
  return true;
}

template <>
inline bool SimpleCollector<AM_MEDIA_TYPE>::Handle(AM_MEDIA_TYPE* type) {
  if (*out_)
    DeleteMediaType(*out_);
  *out_ = type;
  return true;
}

template <typename Container>
class GeneralCollector
    : public EnumHandler<typename Container::value_type::element_type> {
 public:
  using Item = typename Container::value_type::element_type;
  explicit GeneralCollector(Container* items) : items_(items) {}
  bool Handle(Item* item) override {
    items_->push_back(typename Container::value_type(item, false));
    return true;
  }

 private:
  Container* const items_;
};

// Hands the pins of |filter| that |selector| accepts (all when it is null)
// to |handler|: every one when |walk_all| is set and the handler goes on,
// else only the first. S_OK when a pin was accepted, else S_FALSE.
HRESULT EnumFilterPins(IBaseFilter* filter,
                       EnumSelector<IPin>* selector,
                       bool walk_all,
                       EnumHandler<IPin>* handler);

// The first pin of |filter| with |direction|; E_FAIL when none.
HRESULT FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** out);

// The first input pin of |filter| that is not connected; E_FAIL when none.
HRESULT FindFreeInputPin(IBaseFilter* filter, IPin** out);

// The first media type |pin| offers, for the caller to DeleteMediaType;
// E_FAIL when it offers none.
HRESULT GetFirstMediaType(IPin* pin, AM_MEDIA_TYPE** out);

#endif  // KESTREL_FOUNDATION_PIN_ENUMERATION_H_
