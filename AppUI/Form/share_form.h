// The dialog that shares a song (0), a playlist (1), a radio channel (2) or
// a song of a channel (3) to Sina Weibo, through the user manager and a
// Sina Weibo binding, and to QZone, whose share page opens in the browser
// with the texts as its query. A listener nobody logged in can authorise
// a Sina Weibo account for this dialog only. Each share is counted. UI
// thread only.

#ifndef APPUI_FORM_SHARE_FORM_H_
#define APPUI_FORM_SHARE_FORM_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_observer.h"
#include "core/photo/photo_event_observer.h"
#include "core/user/user_manager.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/windows/form.h"

class CommonFormPanelBase;
class PhotoManager;
class SongItemCenter;
class StatManager;

namespace velk_ui {
class CheckBoxButton;
class EditBox;
class Image;
class Label;
}  // namespace velk_ui

class ShareForm : public velk_ui::Form,
                  public PhotoEventObserver,
                  public UserManagerInfoObserver {
 public:
  enum Kind { kSong = 0, kPlaylist = 1, kChannel = 2, kChannelSong = 3 };
  enum Platform { kSinaWeibo = 0, kQZone = 1 };
  static constexpr int kMaxComment = 140;
  static constexpr int kStatSinaWeibo = 500;
  static constexpr int kStatQZone = 504;
  static constexpr int kStatAction = 3;
  static const wchar_t kMainSite[];
  static const wchar_t kCommunitySite[];
  static const wchar_t kRadioSite[];
  static const wchar_t kQZonePage[];
  static const wchar_t kNoPlatform[];
  static const wchar_t kFailed[];
  static const wchar_t kSharing[];
  static const wchar_t kUnknownError[];

  // The web login of a Sina Weibo account: its close code, and the
  // account's user id and token on 1.
  typedef std::function<
      int(HWND owner, std::wstring* user_id, std::wstring* token)>
      Authorize;
  // The web login window through |users|.
  static Authorize WebAuthorize(UserManager* users);

  struct Services {
    static Services Program();
    UserManager* users = nullptr;
    PhotoManager* photos = nullptr;
    StatManager* stats = nullptr;
    SongItemCenter* songs = nullptr;
    Authorize authorize;
  };
  // The texts a share sends.
  struct Texts {
    std::wstring link;
    std::wstring weibo;
    std::wstring summary;
    std::wstring description;
    std::wstring title;
  };

  ShareForm(const std::wstring& second_text,
            const std::wstring& media_link,
            const std::wstring& name,
            int32_t id,
            int32_t second_id,
            int kind,
            Services services);
  ShareForm(const std::wstring& second_text,
            const std::wstring& media_link,
            const std::wstring& name,
            int32_t id,
            int32_t second_id,
            int kind);
  ~ShareForm() override;

  // The texts of a share with |comment|, as typed.
  Texts MakeTexts(const std::wstring& comment) const;
  // The QZone page's query, by key.
  std::map<std::wstring, std::wstring> QZoneParameters(
      const Texts& texts) const;

  void OnWindowCreated() override;
  void OnClose() override;
  void OnPlatformClicked(velk_ui::Control* clicked);
  void OnShareClicked(velk_ui::Control* clicked);
  bool ShareToSinaWeibo(const std::wstring& text);
  void AddTemporaryBinding(const std::wstring& token,
                           const std::wstring& user_id,
                           ThirdUserType type);
  void RemoveTemporaryBinding();
  bool FindTemporaryBinding(ThirdUserType type, UserBindItem* item) const;

  // UserManagerInfoObserver:
  void OnShareSNS(int32_t user_id,
                  int32_t sns_type,
                  int32_t code,
                  const std::wstring& text) override;
  // PhotoEventObserver:
  void OnPhotoDownloadEnd(int64_t id,
                          const std::wstring& path,
                          bool success,
                          PhotoType type) override;

  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::CheckBoxButton* box(int platform) const { return boxes_[platform]; }
  velk_ui::Label* song_name() const { return song_name_; }
  velk_ui::Label* foreground() const { return foreground_; }
  velk_ui::EditBox* comment_box() const { return comment_; }
  velk_ui::Image* picture() const { return picture_; }
  const velk_ui::Bitmap& picture_bitmap() const { return picture_bitmap_; }

 private:
  bool Ticked(int platform) const;
  bool LoggedIn() const;
  void CloseWith(int code);

  const int kind_;
  const int32_t id_;
  const int32_t second_id_;
  const std::wstring name_;
  const std::wstring second_text_;
  const std::wstring media_link_;
  Services services_;
  // The controls belong to the panel, the panel to the form.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::CheckBoxButton* boxes_[2] = {nullptr, nullptr};
  velk_ui::Label* share_label_ = nullptr;
  velk_ui::Label* song_name_ = nullptr;
  velk_ui::Image* picture_ = nullptr;
  velk_ui::EditBox* comment_ = nullptr;
  velk_ui::Label* foreground_ = nullptr;
  velk_ui::Bitmap picture_bitmap_;
  std::vector<UserBindItem> temporary_bindings_;
  long song_id_ = -1;
  base::ScopedObserver<PhotoEventObserver> observed_photos_{this};
  base::ScopedObserver<UserManagerInfoObserver> observed_manager_info_{this};
};

#endif  // APPUI_FORM_SHARE_FORM_H_
