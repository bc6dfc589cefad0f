// What the framework's IEnumFORMATETC objects share: a reference count
// (made with one reference, deleted at none), a list of formats and a
// cursor. Skip past the end leaves the cursor at the end. Each subclass
// only makes its own kind of clone.

#ifndef UI_FRAMEWORK_CORE_INPUT_FORMAT_LIST_ENUMERATOR_H_
#define UI_FRAMEWORK_CORE_INPUT_FORMAT_LIST_ENUMERATOR_H_

#include <vector>

#include "platform/ole.h"

namespace velk_ui {

class FormatListEnumerator : public IEnumFORMATETC {
 public:
  FormatListEnumerator(const FormatListEnumerator&) = delete;
  FormatListEnumerator& operator=(const FormatListEnumerator&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count,
                                 FORMATETC* out,
                                 ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;

 protected:
  FormatListEnumerator(std::vector<FORMATETC> formats, size_t at);
  // Deleted only by Release.
  virtual ~FormatListEnumerator() = default;

  const std::vector<FORMATETC>& formats() const { return formats_; }
  size_t at() const { return at_; }

 private:
  ULONG refs_ = 1;
  std::vector<FORMATETC> formats_;
  size_t at_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_FORMAT_LIST_ENUMERATOR_H_
