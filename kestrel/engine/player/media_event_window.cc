/*
 * Turns a filter graph's event notifications into callback calls through a window that is never
 * shown. Attach creates the window and gives the graph the record's address, which comes back as
 * the message's lparam; WindowProc casts it and Drain empties the event queue. A window belongs to
 * the thread that created it, so attaching, pumping messages and detaching belong on one thread.
 */
#include "kestrel/engine/player/media_event_window.h"

#include <utility>

#include "base/singleton.h"
#include "platform/modules.h"

namespace {

// The window class, registered on first use and unregistered when the
// library's exit manager runs: its procedure lives in this library, so a
// class left behind would send a later load's windows to code that is gone.
class MediaEventWindowClass {
 public:
  static MediaEventWindowClass* GetInstance() {
    return base::Singleton<MediaEventWindowClass>::get();
  }

  ATOM atom() const { return atom_; }

 private:
  friend struct base::DefaultSingletonTraits<MediaEventWindowClass>;

  MediaEventWindowClass() : instance_(GetModuleHandleW(L"kestrel")) {
    WNDCLASSW window_class = {};
    window_class.style = 0;
    window_class.lpfnWndProc = &MediaEventWindow::WindowProc;
    window_class.hInstance = instance_;
    window_class.lpszClassName = MediaEventWindow::kClassName;
    WNDCLASSW existing;
    if (GetClassInfoW(instance_, MediaEventWindow::kClassName, &existing) &&
        existing.lpfnWndProc != window_class.lpfnWndProc) {
      UnregisterClassW(MediaEventWindow::kClassName, instance_);
    }
    // Registering a name twice fails, so a class already there with this procedure is used as it
    // is. The 1 only marks success: windows are created by class name, and the atom is just tested
    // for zero.
    if (GetClassInfoW(instance_, MediaEventWindow::kClassName, &existing))
      atom_ = 1;
    else
      atom_ = RegisterClassW(&window_class);
  }
  ~MediaEventWindowClass() {
    if (atom_)
      UnregisterClassW(MediaEventWindow::kClassName, instance_);
  }

  HINSTANCE instance_;
  ATOM atom_ = 0;
};

}  // namespace

// static
constexpr wchar_t MediaEventWindow::kClassName[];

// static
MediaEventWindow::Owner MediaEventWindow::Attach(IMediaEventEx* events,
                                                 Callback callback) {
  if (!events)
    return nullptr;
  if (!MediaEventWindowClass::GetInstance()->atom())
    return nullptr;
  Owner record(new MediaEventWindow);
  record->window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, nullptr,
                                    nullptr, nullptr, nullptr);
  record->events_ = events;
  record->callback_ = std::move(callback);
  if (!record->window_)
    return nullptr;
  if (FAILED(events->SetNotifyWindow(
          reinterpret_cast<OAHWND>(record->window_), kNotifyMessage,
          reinterpret_cast<LONG_PTR>(record.get())))) {
    return nullptr;
  }
  return record;
}

// static
void MediaEventWindow::Detach(MediaEventWindow* record) {
  if (!record)
    return;
  // Notifications stop first, so that no new message can be queued behind the purge below.
  if (record->events_)
    record->events_->SetNotifyWindow(0, 0, 0);
  if (record->window_) {
    // Messages still queued hold the record's raw address and would reach Drain after the delete.
    MSG message;
    while (PeekMessageW(&message, record->window_, kNotifyMessage,
                        kNotifyMessage, PM_REMOVE)) {
    }
  }
  delete record;
}

MediaEventWindow::~MediaEventWindow() {
  callback_ = nullptr;
  events_.reset();
  if (window_)
    DestroyWindow(window_);
}

// static
LRESULT CALLBACK MediaEventWindow::WindowProc(HWND window,
                                              UINT message,
                                              WPARAM wparam,
                                              LPARAM lparam) {
  if (message == kNotifyMessage && lparam)
    reinterpret_cast<MediaEventWindow*>(lparam)->Drain();
  return DefWindowProcW(window, message, wparam, lparam);
}

// One message may stand for several events, so this loops until GetEvent, with a timeout of 0,
// finds none waiting.
void MediaEventWindow::Drain() {
  HRESULT freed = S_OK;
  do {
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    if (FAILED(events_->GetEvent(&code, &param1, &param2, 0)))
      return;
    // The callback may detach this record (a completion ends the graph);
    // the event source must outlive the round.
    ComPtr<IMediaEventEx> events = events_;
    // A callback that detached the record must return false, since another round would read its
    // members. Without a callback, events are still taken and freed.
    bool go_on = callback_ ? callback_(code, param1, param2) : true;
    freed = events->FreeEventParams(code, param1, param2);
    if (!go_on)
      return;
  } while (freed == S_OK);
}
