// Turns a few manager reports into toasts over the main window: songs added
// to a list (once per batch), a download task added, the cache being
// cleared, notices of the embedded pages, the answer of a Sina Weibo share
// and a module the program cannot load (once, when a song is not recognized
// or a page cannot be shown). It keeps no state but the modules it told of;
// the main form registers it with the managers and removes it before it
// goes. UI thread only.

#ifndef APPUI_FORM_UI_TOAST_CENTER_H_
#define APPUI_FORM_UI_TOAST_CENTER_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/Form/module_notices.h"
#include "core/download/download_observers.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/songcenter/song_observers.h"
#include "core/user/user_observers.h"

class PlaylistManager;

class UIToastCenter : public SongItemChangedObserver,
                      public DownloadTaskChangedObserver,
                      public CacheCleanEventObserver,
                      public WebAction,
                      public UserManagerInfoObserver,
                      public PlayEventObserver {
 public:
  static constexpr int kToastMs = 1500;
  static const wchar_t kAdded[];

  typedef std::function<void(const std::wstring& text, int milliseconds)>
      ToastFunction;

  // |lists| names the lists songs went to (not owned; null: the program's).
  // An empty |toast| shows through the toast manager. |module_folder| holds
  // the modules the program loads (empty: the program's folder).
  explicit UIToastCenter(PlaylistManager* lists = nullptr,
                         ToastFunction toast = ToastFunction(),
                         std::wstring module_folder = std::wstring());
  ~UIToastCenter() override;

  // SongItemChangedObserver:
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;

  // DownloadTaskChangedObserver:
  void OnDownloadTaskLoaded() override {}
  void OnDownloadTaskAdded(OperationStep step, long song_id) override;
  void OnDownloadTaskDeleted(OperationStep step, long song_id) override {}
  void OnDownloadTaskStatusChanged(long song_id,
                                   DownloadStatus status) override {}

  // CacheCleanEventObserver:
  void OnCacheCleanBegin(const std::wstring& folder) override;
  void OnCacheCleaning(const std::wstring& path) override {}
  void OnCacheCleanEnd() override;

  // WebAction:
  void OnWebNotify(int code, const std::wstring& text) override;
  void OnBrowserModuleMissing() override;

  // UserManagerInfoObserver:
  void OnShareSNS(int32_t user_id,
                  int32_t sns_type,
                  int32_t code,
                  const std::wstring& text) override;

  // PlayEventObserver:
  void OnUnrecognizedMedia(long cookie) override;

 private:
  void Toast(const std::wstring& text);
  std::wstring ListName(long list_id);

  PlaylistManager* lists_;
  ToastFunction toast_;
  ModuleNotices modules_;
};

#endif  // APPUI_FORM_UI_TOAST_CENTER_H_
