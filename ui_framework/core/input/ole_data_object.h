// The data of a drag that the list and tree views start: the dragged
// control, offered through the private format "CONTROL" (which also names
// the process that owns the control), the rows' files as CF_HDROP for the
// shell, and whatever a drop target sets. It lives on the stack of the code
// that starts the drag: AddRef and Release answer 1.

#ifndef UI_FRAMEWORK_CORE_INPUT_OLE_DATA_OBJECT_H_
#define UI_FRAMEWORK_CORE_INPUT_OLE_DATA_OBJECT_H_

#include <string>
#include <vector>

#include "platform/ole.h"
#include "ui_framework/core/input/stored_data.h"

namespace velk_ui {

class Control;

class OleDataObject final : public IDataObject {
 public:
  // "CONTROL" medium: the control's address as 64 bits (the format held a
  // 32-bit pointer on the 32-bit system it was made for), then the 32-bit
  // id of the process that started the drag, all little-endian.
  static constexpr SIZE_T kControlBlockSize = 12;

  OleDataObject();
  ~OleDataObject();
  OleDataObject(const OleDataObject&) = delete;
  OleDataObject& operator=(const OleDataObject&) = delete;

  // The id of "CONTROL", registered once per process.
  static UINT ControlFormat();
  // The control a drag of this process carries in |data|; null when the
  // data has none or comes from another process.
  static Control* DraggedControl(IDataObject* data);

  std::vector<std::wstring>& files() { return files_; }
  Control* dragged_control() const { return dragged_control_; }
  void set_dragged_control(Control* control) { dragged_control_ = control; }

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
  // What EnumFormatEtc lists, in its order.
  std::vector<FORMATETC> Formats() const;
  HGLOBAL ControlBlock() const;
  HGLOBAL DropFilesBlock() const;

  std::vector<std::wstring> files_;
  Control* dragged_control_ = nullptr;
  StoredData stored_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_OLE_DATA_OBJECT_H_
