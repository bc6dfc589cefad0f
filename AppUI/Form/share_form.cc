/*
 * Lays out the share dialog and turns its kind, ids and names into the texts and links that are
 * sent. The constructor asks for a picture, which arrives later in OnPhotoDownloadEnd. Ticking
 * Weibo first secures a binding, kept with the account or, when nobody is logged in, in
 * temporary_bindings_; the share then takes its token from either place. A Weibo post is answered
 * in OnShareSNS, which closes the dialog or shows the error, while a share to QZone alone closes
 * it at once.
 */
#include "AppUI/Form/share_form.h"

#include "AppUI/Form/Login/login_web_form.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_pictures.h"
#include "common/path_util.h"
#include "common/url_escape.h"
#include "core/photo/photo_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_info.h"
#include "core/user/user_session.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

constexpr int kCentre = 1;
// The Weibo answer of a repeated status: shared already, as good as done.
constexpr int32_t kAlreadyShared = 20032;

// Returns the login window's close code. 1 is returned only when the user id and token could be
// read; a window that cannot be created, or a login without that data, gives 2.
int RunSinaLogin(UserManager* users,
                 HWND owner,
                 std::wstring* user_id,
                 std::wstring* token) {
  LoginWebForm login(kThirdUserSina, false,
                     LoginWebContainer::Logins::Of(users));
  if (!login.Create(owner))
    return 2;
  const int code = velk_ui::RunModal(&login);
  if (code == 1 && !login.GetThirdUserInfo(user_id, token))
    return 2;
  return code;
}

}  // namespace

const wchar_t ShareForm::kMainSite[] = L"http://www.qirvo.com/";
const wchar_t ShareForm::kCommunitySite[] = L"http://community.qirvo.com/";
const wchar_t ShareForm::kRadioSite[] = L"http://radio.qirvo.com/";
const wchar_t ShareForm::kQZonePage[] =
    L"http://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey";
const wchar_t ShareForm::kNoPlatform[] = L"请选择分享平台!";
const wchar_t ShareForm::kFailed[] = L"分享失败";
const wchar_t ShareForm::kSharing[] = L"正在分享...";
const wchar_t ShareForm::kUnknownError[] = L"未知错误";

// static
ShareForm::Services ShareForm::Services::Program() {
  Services services;
  services.users = UserManager::GetInstance();
  services.photos = PhotoManager::GetInstance();
  services.stats = StatManager::GetInstance();
  services.songs = SongItemCenter::GetInstance();
  // Needs services.users, so it has to come after that assignment.
  services.authorize = WebAuthorize(services.users);
  return services;
}

// static
ShareForm::Authorize ShareForm::WebAuthorize(UserManager* users) {
  // The function keeps the bare pointer, so the user manager has to outlive it.
  return [users](HWND owner, std::wstring* user_id, std::wstring* token) {
    return RunSinaLogin(users, owner, user_id, token);
  };
}

ShareForm::ShareForm(const std::wstring& second_text,
                     const std::wstring& media_link,
                     const std::wstring& name,
                     int32_t id,
                     int32_t second_id,
                     int kind)
    : ShareForm(second_text,
                media_link,
                name,
                id,
                second_id,
                kind,
                Services::Program()) {}

// users and photos are used without a check and have to be set, as has songs for the two song
// kinds; stats may be null. The parameter is moved from, so the body reads services_ instead.
ShareForm::ShareForm(const std::wstring& second_text,
                     const std::wstring& media_link,
                     const std::wstring& name,
                     int32_t id,
                     int32_t second_id,
                     int kind,
                     Services services)
    : kind_(kind),
      id_(id),
      second_id_(second_id),
      name_(name),
      second_text_(second_text),
      media_link_(media_link),
      services_(std::move(services)) {
  set_element_name("ShareForm");
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("ShareFormPanel");
  panel_ = AddChild(std::move(panel));
  panel_->ok_button()->SetText(L"分享");
  observed_photos_.Add(services_.photos);
  if (kind_ == kPlaylist) {
    services_.photos->LoadSongListPhoto(id_, name_, media_link_);
  } else if (kind_ == kChannel) {
    services_.photos->LoadChannelPhoto(id_, name_, media_link_);
  } else {
    // An artist picture is asked for by the local song id, which a channel song has to look up by
    // its music id. song_id_ starts at -1, and without a positive id no picture is requested.
    if (kind_ == kSong)
      services_.songs->FindSongItem(static_cast<long>(id_), &song_id_);
    else
      services_.songs->FindSongItemByMusicId2(id_, &song_id_);
    if (song_id_ > 0)
      services_.photos->LoadArtistPhoto(song_id_);
  }
  panel_->SetTitle(L"分享");

  // Both arrays are indexed by Platform, 0 for Weibo and 1 for QZone, whatever order the loop
  // below adds the boxes in.
  const char* names[2] = {"Share_SinaWeibo", "Share_QQZone"};
  // The platforms' names beside their boxes: without them the two boxes
  // look alike.
  const wchar_t* texts[2] = {L"新浪微博", L"QQ空间"};
  std::shared_ptr<UserSession> session = services_.users->GetUserSession();
  for (int platform : {kQZone, kSinaWeibo}) {
    auto box = std::make_unique<velk_ui::CheckBoxButton>();
    box->set_element_name(names[platform]);
    box->SetText(texts[platform]);
    box->set_no_focus(true);
    box->SetClickHandler(
        [this](velk_ui::Control* clicked) { OnPlatformClicked(clicked); });
    // Only a logged-in user's stored choice ticks a box in advance.
    if (LoggedIn() && session->GetFlag(platform))
      box->SetCheckState(velk_ui::CheckBoxButton::kFull);
    boxes_[platform] = panel_->AddChild(std::move(box));
  }

  auto share_label = std::make_unique<velk_ui::Label>(nullptr);
  share_label->set_element_name("Share_Label");
  share_label->SetText(L"分享到");
  share_label->SetMouseTransparent(true);
  share_label_ = panel_->AddChild(std::move(share_label));
  auto song_name = std::make_unique<velk_ui::Label>(nullptr);
  song_name->set_element_name("SongName");
  // The two song kinds show both texts, as in "Moon - Singer"; a playlist or channel shows its
  // name alone.
  song_name->SetText(kind_ == kSong || kind_ == kChannelSong
                         ? name_ + L" - " + second_text_
                         : name_);
  song_name->SetMouseTransparent(true);
  song_name_ = panel_->AddChild(std::move(song_name));
  auto picture = std::make_unique<velk_ui::Image>();
  picture->set_element_name("HeadImage");
  picture->set_no_focus(true);
  picture->set_draw_mode(velk_ui::Image::kFit);
  picture_ = panel_->AddChild(std::move(picture));
  auto comment = std::make_unique<velk_ui::EditBox>(nullptr);
  comment->set_element_name("Text");
  comment->set_multi_line(true);
  comment->set_max_length(kMaxComment);
  comment->set_placeholder(L"此刻在想些什么");
  comment_ = panel_->AddChild(std::move(comment));
  auto foreground = std::make_unique<velk_ui::Label>(nullptr);
  foreground->set_element_name("ForegroundLabel");
  foreground->SetText(kSharing);
  foreground->set_horizontal_alignment(kCentre);
  foreground->SetVisible(false);
  foreground_ = panel_->AddChild(std::move(foreground));
  panel_->ok_handler = [this](velk_ui::Control* clicked) {
    OnShareClicked(clicked);
  };
  observed_manager_info_.Add(services_.users,
                             &UserManager::AddManagerInfoObserver,
                             &UserManager::RemoveManagerInfoObserver);
}

// Destroying the window here, while the members still exist, lets messages sent during its
// destruction find a whole object.
ShareForm::~ShareForm() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void ShareForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

// Tokens obtained without a login are forgotten when the dialog closes, not only when the object
// is destroyed.
void ShareForm::OnClose() {
  temporary_bindings_.clear();
  Form::OnClose();
}

// A user id of 0 means that nobody is logged in.
bool ShareForm::LoggedIn() const {
  return services_.users->GetUserSession()->GetUserInfo()->GetUserId() != 0;
}

bool ShareForm::Ticked(int platform) const {
  return boxes_[platform]->check_state() == velk_ui::CheckBoxButton::kFull;
}

// The box has already changed its state when this runs, so an unticked Weibo box means the
// listener has just cleared it. Ticking it opens the web login unless the logged-in user already
// has a Sina binding. QZone needs no authorisation here.
void ShareForm::OnPlatformClicked(velk_ui::Control* clicked) {
  if (clicked == boxes_[kSinaWeibo]) {
    if (!Ticked(kSinaWeibo)) {
      RemoveTemporaryBinding();
      services_.users->SetAnonymousFlag(kSinaWeibo);
      return;
    }
    std::shared_ptr<UserInfo> user =
        services_.users->GetUserSession()->GetUserInfo();
    if (LoggedIn() && user->GetBindItem(kThirdUserSina))
      return;
    std::wstring user_id;
    std::wstring token;
    // With no authorize function set, the code 2 takes the same path as a login that did not
    // succeed.
    const int code = services_.authorize
                         ? services_.authorize(GetHwnd(), &user_id, &token)
                         : 2;
    // Code 1 without a token counts as a failure too. Clearing the box keeps a later share from
    // being tried without a binding.
    if (code != 1 || token.empty()) {
      boxes_[kSinaWeibo]->SetCheckState(velk_ui::CheckBoxButton::kClear);
      return;
    }
    if (LoggedIn()) {
      services_.users->BindThirdAccount(token, kThirdUserSina,
                                        user->GetUserId(), user_id);
    } else {
      AddTemporaryBinding(token, user_id, kThirdUserSina);
    }
    services_.users->SetAnonymousFlag(0);
  } else if (clicked == boxes_[kQZone]) {
    services_.users->SetAnonymousFlag(kQZone);
  }
}

// Keeps at most one binding of a type: if one exists, the new token is dropped. Clearing the Weibo
// box removes the old one, so ticking it again can store a new token.
void ShareForm::AddTemporaryBinding(const std::wstring& token,
                                    const std::wstring& user_id,
                                    ThirdUserType type) {
  const std::wstring type_text = ThirdUserTypeToString(type);
  for (const UserBindItem& item : temporary_bindings_) {
    if (item.Type == type_text)
      return;
  }
  temporary_bindings_.push_back(
      UserBindItem(0, user_id, token, type_text, 0, 0));
}

void ShareForm::RemoveTemporaryBinding() {
  const std::wstring sina = ThirdUserTypeToString(kThirdUserSina);
  for (auto it = temporary_bindings_.begin(); it != temporary_bindings_.end();
       ++it) {
    if (it->Type == sina) {
      // erase invalidates the iterator, so the loop has to end here; one entry per type means
      // nothing is left to find.
      temporary_bindings_.erase(it);
      return;
    }
  }
}

// Writes to item only on a match; otherwise the caller's value stays as it was.
bool ShareForm::FindTemporaryBinding(ThirdUserType type,
                                     UserBindItem* item) const {
  for (const UserBindItem& binding : temporary_bindings_) {
    if (binding.GetThirdUserType() == type) {
      *item = binding;
      return true;
    }
  }
  return false;
}

// Picks link and sentence by kind, then builds the texts around them. The limit kMaxComment
// applies to the typed comment alone; the link and the fixed words come on top of it.
ShareForm::Texts ShareForm::MakeTexts(const std::wstring& comment) const {
  const std::wstring& n = name_;
  const std::wstring& t = second_text_;
  Texts texts;
  std::wstring sentence;
  // A song with id 42 gets a link ending in "?song_id=42". With id 0 there is no song page to
  // name, so the link searches for the escaped name instead.
  if (kind_ == kSong) {
    texts.link =
        id_ != 0 ? kMainSite + std::wstring(L"?song_id=") + std::to_wstring(id_)
                 : kMainSite + std::wstring(L"#a=searchlist&q=") +
                       ToUtf8UrlEscaped(n);
    sentence = L"我在听《" + n + L" - " + t + L"》，你也来听听吧！";
  } else if (kind_ == kPlaylist) {
    texts.link = kCommunitySite + std::wstring(L"main.html#a=details&id=") +
                 std::to_wstring(id_);
    sentence = L"推荐" + t + L"的歌单《" + n + L"》！";
  } else if (kind_ == kChannel) {
    texts.link =
        kRadioSite + std::wstring(L"share.html?cid=") + std::to_wstring(id_);
    sentence = L"《" + n + L"》这个频道不错！";
  } else {
    // For a channel's song second_id_ is the channel and id_ the song: 4 and 9 give "cid=4&mid=9".
    texts.link = kRadioSite + std::wstring(L"share.html?cid=") +
                 std::to_wstring(second_id_) + L"&mid=" + std::to_wstring(id_);
    sentence = L"《" + n + L" - " + t + L"》这首歌非常不错，";
  }
  // A typed comment takes the place of the ready sentence in the Weibo text only; the summary for
  // QZone never contains it.
  const std::wstring opening = comment.empty() ? sentence : comment + L" ";
  if (kind_ == kSong || kind_ == kPlaylist) {
    texts.weibo = opening + L"（分享自@Qirvo ，好音质 #Qirvo# ）" +
                  L"试听点这里 >>>" + texts.link;
    texts.summary = sentence + L"试听点这里 >>>" + texts.link;
  } else {
    texts.weibo =
        opening + L"推荐大家收听：" + texts.link + L"（好音乐只在@ruzeroz ）";
    texts.summary =
        kind_ == kChannel ? L"分享频道：" + n : L"分享音乐：" + n + L" - " + t;
  }
  texts.description = comment;
  // Without a second text the title is the name alone, with no dash left hanging.
  texts.title = t.empty() ? n : n + L" - " + t;
  return texts;
}

// "pics" carries media_link_, the same link the constructor hands to the photo manager for
// playlists and channels.
std::map<std::wstring, std::wstring> ShareForm::QZoneParameters(
    const Texts& texts) const {
  return {{L"desc", texts.description},
          {L"pics", ToUtf8UrlEscaped(media_link_)},
          {L"summary", texts.summary},
          {L"title", texts.title},
          {L"url", texts.link}};
}

// Needs at least one ticked platform. Both may be served by one click, and a Weibo post that
// cannot start does not hold back QZone.
void ShareForm::OnShareClicked(velk_ui::Control* clicked) {
  const bool weibo = Ticked(kSinaWeibo);
  const bool qzone = Ticked(kQZone);
  if (!weibo && !qzone) {
    panel_->SetMessage(kNoPlatform);
    return;
  }
  foreground_->SetVisible(true);
  const Texts texts = MakeTexts(comment_->GetText());
  bool posted = false;
  if (weibo) {
    posted = ShareToSinaWeibo(texts.weibo);
    // Without a binding nothing was sent and no answer will come, so the "sharing" label has to be
    // hidden here.
    if (!posted) {
      foreground_->SetVisible(false);
      panel_->SetMessage(kFailed);
    }
    // The kind is added to the base number: a playlist counts as 501 for Weibo and 505 for QZone.
    // Four kinds fill 500 to 503, so a fifth would run into the QZone numbers.
    if (services_.stats)
      services_.stats->StatCount(kStatSinaWeibo + kind_, kStatAction);
  }
  if (qzone) {
    OpenUrlInBrowser(kQZonePage, QZoneParameters(texts));
    if (services_.stats)
      services_.stats->StatCount(kStatQZone + kind_, kStatAction);
  }
  // A Weibo post closes on its answer; a failed one keeps the dialog open
  // so that its message is seen.
  if (!weibo)
    CloseWith(0);
}

// The account's own binding goes before a temporary one. False means that neither exists and
// nothing was sent; true means only that the post was handed over, with its result to come in
// OnShareSNS.
bool ShareForm::ShareToSinaWeibo(const std::wstring& text) {
  UserBindItem binding;
  if (!services_.users->GetBindItem(&binding, kThirdUserSina) &&
      !FindTemporaryBinding(kThirdUserSina, &binding)) {
    return false;
  }
  services_.users->ShareToSinaWeibo(text, binding.Token);
  return true;
}

void ShareForm::OnShareSNS(int32_t user_id,
                           int32_t sns_type,
                           int32_t code,
                           const std::wstring& text) {
  foreground_->SetVisible(false);
  if (code == 0 || code == kAlreadyShared) {
    CloseWith(0);
    return;
  }
  // The answer's own text is shown unless the code is -1 or the text is empty, when the general
  // message stands in.
  panel_->SetMessage(code == -1 || text.empty() ? kUnknownError : text);
}

void ShareForm::OnPhotoDownloadEnd(int64_t id,
                                   const std::wstring& path,
                                   bool success,
                                   PhotoType type) {
  // Downloads asked for elsewhere may arrive here as well. The type decides which id to compare:
  // id_ for playlists and channels, the local song_id_ for artist pictures, so equal numbers of
  // these two sorts are not confused.
  const bool mine =
      ((type == kPhotoSongList || type == kPhotoChannel) && id == id_) ||
      (type == kPhotoArtist && id == song_id_);
  if (!mine || !success)
    return;
  velk_ui::Bitmap decoded;
  // A file that cannot be decoded leaves the present picture in place.
  if (!form_pictures::LoadFile(path, &decoded))
    return;
  const int width = picture_->GetWidth();
  const int height = picture_->GetHeight();
  // A control not yet laid out has no size to scale to, so the picture is then kept at its own
  // size.
  if (width > 0 && height > 0) {
    velk_ui::ScaleBitmap(&picture_bitmap_, decoded, width, height);
    picture_bitmap_ = picture_bitmap_.Copy();
  } else {
    picture_bitmap_ = decoded;
  }
  // The control gets the address of a member, which outlives this call as the local bitmap would
  // not. That address is the same for every picture, so a repaint is asked for explicitly.
  picture_->set_picture(&picture_bitmap_);
  picture_->Invalidate(nullptr);
}

// Posts the close instead of closing directly, so the handler that called this returns before the
// window goes. The code travels as WPARAM, and without a live window nothing happens.
void ShareForm::CloseWith(int code) {
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}
