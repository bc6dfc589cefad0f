/*
 * Walks a filter's pins one at a time, asks an optional selector about each and hands accepted
 * ones to a handler. The pin finders build on that walk: they clear the output, pair selectors
 * with a collector that stores into it, and read the output afterwards to tell found from not
 * found. References move along with the pins, so a finder's caller ends up owning the result.
 */
#include "kestrel/foundation/pin_enumeration.h"

bool PinDirectionSelector::Select(IPin* pin) {
  PIN_DIRECTION direction;
  return SUCCEEDED(pin->QueryDirection(&direction)) && direction == direction_;
}

bool PinConnectionStateSelector::Select(IPin* pin) {
  IPin* peer = nullptr;
  // A failed ConnectedTo counts as not connected, so a selector built with false accepts the pin.
  const bool connected = SUCCEEDED(pin->ConnectedTo(&peer));
  if (peer)
    peer->Release();
  return connected == connected_;
}

bool PinConnectionMajorTypeSelector::Select(IPin* pin) {
  AM_MEDIA_TYPE type = {};
  // An unconnected pin has no connection type and fails here, so it never matches.
  if (FAILED(pin->ConnectionMediaType(&type)))
    return false;
  const bool match = IsEqualGUID(type.majortype, major_type_);
  FreeMediaType(type);
  return match;
}

HRESULT EnumFilterPins(IBaseFilter* filter,
                       EnumSelector<IPin>* selector,
                       bool walk_all,
                       EnumHandler<IPin>* handler) {
  if (!filter || !handler)
    return E_POINTER;
  IEnumPins* pins = nullptr;
  HRESULT hr = filter->EnumPins(&pins);
  if (FAILED(hr))
    return hr;
  if (!pins)
    return E_UNEXPECTED;
  ComPtr<IEnumPins> hold(pins, false);
  hr = pins->Reset();
  if (FAILED(hr))
    return hr;
  int accepted = 0;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK && pin) {
    if (selector && !selector->Select(pin)) {
      // A rejected pin never reaches the handler, so its reference is dropped here.
      pin->Release();
      pin = nullptr;
      continue;
    }
    ++accepted;
    const bool go_on = handler->Handle(pin);
    pin = nullptr;
    if (!walk_all || !go_on)
      return S_OK;
  }
  // S_FALSE still passes SUCCEEDED, which is why the finders test their output instead.
  return accepted ? S_OK : S_FALSE;
}

HRESULT FindFilterPin(IBaseFilter* filter,
                      PIN_DIRECTION direction,
                      IPin** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  PinDirectionSelector selector(direction);
  SimpleCollector<IPin> collector(out);
  HRESULT hr = EnumFilterPins(filter, &selector, false, &collector);
  if (FAILED(hr))
    return hr;
  return *out ? S_OK : E_FAIL;
}

HRESULT FindFreeInputPin(IBaseFilter* filter, IPin** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  PinConnectionStateSelector unconnected(false);
  PinDirectionSelector input(PINDIR_INPUT);
  // Direction is asked only of pins already found free.
  CompoundSelector<IPin> selector(&unconnected, &input, true);
  SimpleCollector<IPin> collector(out);
  HRESULT hr = EnumFilterPins(filter, &selector, false, &collector);
  if (FAILED(hr))
    return hr;
  return *out ? S_OK : E_FAIL;
}

HRESULT GetFirstMediaType(IPin* pin, AM_MEDIA_TYPE** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!pin)
    return E_POINTER;
  IEnumMediaTypes* types = nullptr;
  HRESULT hr = pin->EnumMediaTypes(&types);
  if (FAILED(hr))
    return hr;
  if (!types)
    return E_UNEXPECTED;
  ComPtr<IEnumMediaTypes> hold(types, false);
  hr = types->Reset();
  if (FAILED(hr))
    return hr;
  AM_MEDIA_TYPE* type = nullptr;
  if (types->Next(1, &type, nullptr) != S_OK || !type)
    return E_FAIL;
  // The output is still null, so the collector frees nothing and just stores the type.
  SimpleCollector<AM_MEDIA_TYPE> collector(out);
  collector.Handle(type);
  return S_OK;
}
