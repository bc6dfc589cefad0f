// Drop targets, drop sources and data objects for tests of drag and drop:
// a target that logs what it is told, a source that plays a person's hand
// one step per round of the drag, and a data object of one global block.

#ifndef PLATFORM_OLE_OLE_TEST_UTIL_H_
#define PLATFORM_OLE_OLE_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/ole.h"

namespace platform {
namespace ole {

// Logs "LABEL enter X,Y keys=K", "LABEL over X,Y keys=K", "LABEL leave" and
// "LABEL drop X,Y keys=K" into a shared log, and answers |effect|. On Drop
// it reads the files of CF_HDROP and the bytes of |block_format|. Lives on
// the test's stack: Release never deletes.
class RecordingDropTarget final : public IDropTarget {
 public:
  RecordingDropTarget(std::string label,
                      DWORD effect,
                      std::vector<std::string>* log);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data,
                                      DWORD keys,
                                      POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys,
                                     POINTL point,
                                     DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data,
                                 DWORD keys,
                                 POINTL point,
                                 DWORD* effect) override;

  ULONG refs() const { return refs_; }
  UINT block_format = 0;
  std::string dropped_bytes;
  std::vector<std::wstring> dropped_files;
  // What the offered effects were at the drop.
  DWORD offered_at_drop = 0;

 private:
  void Log(const char* what, POINTL point, DWORD keys);

  std::string label_;
  DWORD effect_;
  std::vector<std::string>* log_;
  ULONG refs_ = 1;
};

// QueryContinueDrag: Escape cancels, a released left button drops,
// otherwise the drag goes on. Each GiveFeedback records the effect and
// then runs the next step of the script (the next input event).
class ScriptedDropSource final : public IDropSource {
 public:
  explicit ScriptedDropSource(std::vector<std::function<void()>> steps);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

  ULONG refs() const { return refs_; }
  const std::vector<DWORD>& feedback() const { return feedback_; }

 private:
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  std::vector<DWORD> feedback_;
  ULONG refs_ = 1;
};

// Offers |bytes| in |format| as one global block (TYMED_HGLOBAL); a copy
// for each GetData.
class BlockDataObject final : public IDataObject {
 public:
  BlockDataObject(UINT format, std::string bytes);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format,
                                    STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*,
                                                  FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction,
                                          IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*,
                                    DWORD,
                                    IAdviseSink*,
                                    DWORD*) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;

  ULONG refs() const { return refs_; }

 private:
  UINT format_;
  std::string bytes_;
  ULONG refs_ = 1;
};

}  // namespace ole
}  // namespace platform

#endif  // PLATFORM_OLE_OLE_TEST_UTIL_H_
