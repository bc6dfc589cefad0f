// A range of a story (ITextRange) or its selection (ITextSelection): the
// selection reads and moves the editor's selection, a range keeps its own
// ends and follows the edits around them. Each holds its engine alive.

#ifndef PLATFORM_RICHEDIT_TEXT_RANGE_H_
#define PLATFORM_RICHEDIT_TEXT_RANGE_H_

#include <stddef.h>

#include <atomic>

#include "platform/richedit/no_type_info.h"
#include "platform/richedit/text_editor.h"
#include "platform/text_document.h"

namespace platform {
namespace richedit {

class TextEngine;

class TextRange final : public NoTypeInfo<ITextSelection>,
                        public StoryObserver {
 public:
  // The selection when |selection|, else [start, end).
  TextRange(TextEngine* engine, bool selection, size_t start, size_t end);
  TextRange(const TextRange&) = delete;
  TextRange& operator=(const TextRange&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE SetText(BSTR text) override;
  HRESULT STDMETHODCALLTYPE GetStart(LONG* cp) override;
  HRESULT STDMETHODCALLTYPE GetEnd(LONG* cp) override;
  HRESULT STDMETHODCALLTYPE GetStoryLength(LONG* count) override;
  HRESULT STDMETHODCALLTYPE Collapse(LONG start) override;
  HRESULT STDMETHODCALLTYPE Expand(LONG unit, LONG* delta) override;
  HRESULT STDMETHODCALLTYPE SetRange(LONG anchor, LONG active) override;
  HRESULT STDMETHODCALLTYPE Select() override;
  HRESULT STDMETHODCALLTYPE Move(LONG unit, LONG count, LONG* delta) override;
  HRESULT STDMETHODCALLTYPE MoveStart(LONG unit,
                                      LONG count,
                                      LONG* delta) override;
  HRESULT STDMETHODCALLTYPE MoveEnd(LONG unit,
                                    LONG count,
                                    LONG* delta) override;
  HRESULT STDMETHODCALLTYPE Delete(LONG unit, LONG count, LONG* delta) override;
  HRESULT STDMETHODCALLTYPE Cut(VARIANT* data) override;
  HRESULT STDMETHODCALLTYPE Copy(VARIANT* data) override;
  HRESULT STDMETHODCALLTYPE Paste(VARIANT* data, LONG format) override;
  HRESULT STDMETHODCALLTYPE CanPaste(VARIANT* data,
                                     LONG format,
                                     LONG* value) override;
  HRESULT STDMETHODCALLTYPE CanEdit(LONG* value) override;
  HRESULT STDMETHODCALLTYPE GetType(LONG* type) override;

  void OnReplaced(size_t at, size_t removed, size_t inserted) override;

 private:
  ~TextRange() override;

  size_t start() const;
  size_t end() const;
  void Set(size_t start, size_t end);
  // The next boundary of |unit| from |pos| in a direction (|pos| itself at
  // the story's ends).
  size_t Step(LONG unit, size_t pos, bool forward);
  bool IsBoundary(LONG unit, size_t pos);
  // Moves one end by |count| units (the other follows when passed).
  HRESULT MoveEdge(bool start_edge, LONG unit, LONG count, LONG* delta);

  std::atomic<ULONG> refs_{1};
  TextEngine* const engine_;
  TextEditor& editor_;
  const bool selection_;
  size_t start_;
  size_t end_;
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_RANGE_H_
