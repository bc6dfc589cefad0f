// The object CreateTextServices makes: ITextServices and ITextDocument over
// one story (TextEditor), its view (TextView) and the input it takes
// (TextInput), for one host.
//
// Every entry point runs as an Operation. When the outermost one ends the
// engine settles: the caret's line is scrolled into view if the text or
// the selection moved, the host is told the scroll bar, the caret and what
// to repaint, and only then are the notifications sent (EN_MAXTEXT, then
// EN_CHANGE and EN_SELCHANGE as the event mask asks). A host that edits
// from inside a notification starts an operation of its own, which settles
// and notifies for itself; what it already notified is not told again.

#ifndef PLATFORM_RICHEDIT_TEXT_ENGINE_H_
#define PLATFORM_RICHEDIT_TEXT_ENGINE_H_

#include <stdint.h>

#include <atomic>
#include <memory>

#include "platform/richedit/no_type_info.h"
#include "platform/richedit/text_editor.h"
#include "platform/richedit/text_input.h"
#include "platform/richedit/text_view.h"
#include "platform/text_document.h"
#include "platform/text_services.h"

namespace platform {
namespace richedit {

class TextEngine final : public ITextServices,
                         public NoTypeInfo<ITextDocument> {
 public:
  explicit TextEngine(ITextHost* host);
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Keeps the engine alive and settles it when the outermost one ends.
  class Operation {
   public:
    explicit Operation(TextEngine* engine);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

   private:
    TextEngine* const engine_;
  };

  ITextHost* host() const { return host_; }
  TextEditor& editor() { return editor_; }
  TextView& view() { return *view_; }
  bool focused() const { return focused_; }
  void set_focused(bool focused) { focused_ = focused; }
  // An insertion was cut at the maximum length: EN_MAXTEXT when settled.
  void MaxTextReached() { max_text_ = true; }
  // The display line of a position (the whole story in a single line).
  size_t LineStart(size_t cp);
  size_t NextLineStart(size_t cp);
  // The clipboard; password text never goes there.
  bool CopyToClipboard(size_t start, size_t end);
  // Replaces [start, end) with the clipboard's text, cut to the maximum
  // length as typing is; false when nothing was pasted.
  bool PasteFromClipboard(size_t start, size_t end, size_t* inserted);

  // IUnknown (both faces).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITextServices.
  HRESULT STDMETHODCALLTYPE TxSendMessage(UINT msg,
                                          WPARAM wparam,
                                          LPARAM lparam,
                                          LRESULT* result) override;
  HRESULT STDMETHODCALLTYPE TxDraw(DWORD aspect,
                                   LONG lindex,
                                   void* pv_aspect,
                                   DVTARGETDEVICE* ptd,
                                   HDC dc,
                                   HDC target_dc,
                                   LPCRECT bounds,
                                   LPCRECT wbounds,
                                   LPRECT update,
                                   BOOL(CALLBACK* keep_going)(DWORD),
                                   DWORD keep_going_data,
                                   LONG view_id) override;
  HRESULT STDMETHODCALLTYPE TxGetHScroll(LONG* min,
                                         LONG* max,
                                         LONG* pos,
                                         LONG* page,
                                         BOOL* enabled) override;
  HRESULT STDMETHODCALLTYPE TxGetVScroll(LONG* min,
                                         LONG* max,
                                         LONG* pos,
                                         LONG* page,
                                         BOOL* enabled) override;
  HRESULT STDMETHODCALLTYPE OnTxSetCursor(DWORD aspect,
                                          LONG lindex,
                                          void* pv_aspect,
                                          DVTARGETDEVICE* ptd,
                                          HDC dc,
                                          HDC target_dc,
                                          LPCRECT client,
                                          INT x,
                                          INT y) override;
  HRESULT STDMETHODCALLTYPE TxQueryHitPoint(DWORD aspect,
                                            LONG lindex,
                                            void* pv_aspect,
                                            DVTARGETDEVICE* ptd,
                                            HDC dc,
                                            HDC target_dc,
                                            LPCRECT client,
                                            INT x,
                                            INT y,
                                            DWORD* hit) override;
  HRESULT STDMETHODCALLTYPE OnTxInPlaceActivate(LPCRECT client) override;
  HRESULT STDMETHODCALLTYPE OnTxInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE OnTxUIActivate() override;
  HRESULT STDMETHODCALLTYPE OnTxUIDeactivate() override;
  HRESULT STDMETHODCALLTYPE TxGetText(BSTR* text) override;
  HRESULT STDMETHODCALLTYPE TxSetText(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE TxGetCurTargetX(LONG* x) override;
  HRESULT STDMETHODCALLTYPE TxGetBaseLinePos(LONG* pos) override;
  HRESULT STDMETHODCALLTYPE TxGetNaturalSize(DWORD aspect,
                                             HDC dc,
                                             HDC target_dc,
                                             DVTARGETDEVICE* ptd,
                                             DWORD mode,
                                             const SIZE* extent,
                                             LONG* width,
                                             LONG* height) override;
  HRESULT STDMETHODCALLTYPE TxGetDropTarget(IUnknown** target) override;
  HRESULT STDMETHODCALLTYPE OnTxPropertyBitsChange(DWORD mask,
                                                   DWORD bits) override;
  HRESULT STDMETHODCALLTYPE TxGetCachedSize(DWORD* width,
                                            DWORD* height) override;

  // ITextDocument.
  HRESULT STDMETHODCALLTYPE GetSelection(ITextSelection** selection) override;
  HRESULT STDMETHODCALLTYPE Range(LONG cp1,
                                  LONG cp2,
                                  ITextRange** range) override;

 private:
  ~TextEngine();

  // Property bits as they now stand, the options following them.
  void ApplyBits(DWORD changed);
  void ReadMaxLength();
  void Settle();
  void Notify();
  bool ShowsSelection() const;

  std::atomic<ULONG> refs_{1};
  ITextHost* const host_;
  TextEditor editor_;
  std::unique_ptr<TextView> view_;
  std::unique_ptr<TextInput> input_;
  DWORD bits_ = 0;
  DWORD event_mask_ = ENM_NONE;
  bool active_ = false;
  bool focused_ = false;
  int depth_ = 0;
  bool max_text_ = false;
  // As of the last settling: what moved since.
  uint64_t settled_revision_ = 0;
  size_t settled_anchor_ = 0;
  size_t settled_active_ = 0;
  bool settled_focus_ = false;
  POINT settled_scroll_ = {};
  bool dirty_ = true;
  // What the host was told last.
  uint64_t notified_revision_ = 0;
  CHARRANGE notified_selection_ = {0, 0};
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_ENGINE_H_
