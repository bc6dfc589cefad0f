// The data the menu views drag: a reference-counted data object of stored
// entries, held together with the object that provides the data. Not
// copyable; the data object lives as long as anyone holds it.

#ifndef UI_FRAMEWORK_CORE_INPUT_OS_EXCHANGE_DATA_H_
#define UI_FRAMEWORK_CORE_INPUT_OS_EXCHANGE_DATA_H_

#include "platform/ole.h"
#include "ui_framework/core/input/stored_data.h"

namespace velk_ui {

class OSExchangeData {
 public:
  class DataObjectImpl final : public IDataObject {
   public:
    // Made with one reference.
    DataObjectImpl() = default;
    DataObjectImpl(const DataObjectImpl&) = delete;
    DataObjectImpl& operator=(const DataObjectImpl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format,
                                      STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format,
                                          STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in,
                                                    FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format,
                                      STGMEDIUM* medium,
                                      BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction,
                                            IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format,
                                      DWORD flags,
                                      IAdviseSink* sink,
                                      DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

   private:
    ~DataObjectImpl() = default;

    ULONG refs_ = 1;
    StoredData stored_;
  };

  // |provider| may be null; a reference is held to it.
  explicit OSExchangeData(IUnknown* provider);
  // Releases the provider, then the data object.
  ~OSExchangeData();
  OSExchangeData(const OSExchangeData&) = delete;
  OSExchangeData& operator=(const OSExchangeData&) = delete;

  DataObjectImpl* data_object() const { return data_; }
  IUnknown* provider() const { return provider_; }

 private:
  DataObjectImpl* data_;  // One reference.
  IUnknown* provider_;    // One reference, or null.
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_OS_EXCHANGE_DATA_H_
