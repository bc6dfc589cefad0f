/*
 * Keeps the notification icon, its balloons and the task bar preview in step with playback. Init
 * registers the messages, looks up the DWM functions and adds the icon; the task bar half starts
 * only when HandleMessage receives TaskbarButtonCreated, creates the task bar list and adds the
 * buttons. After that, play events rewrite entries of buttons_ and send the array again, while
 * song and photo events replace title_ and picture_. A null taskbar_list_ means the task bar half
 * has not started, so the methods that use it test it first.
 */
#include "tray_icon/tray_icon.h"

#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/decode_image.h"
#include "common/file_rw.h"
#include "common/log_output.h"
#include "common/system_info.h"
#include "core/playcontrol/play_manager.h"
#include "platform/gdi.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "ui_framework/core/drawing/bitmap_util.h"

namespace {

// The process's registered messages (0 until registered).
UINT g_tray_message = 0;
UINT g_taskbar_created = 0;
UINT g_taskbar_button_created = 0;

// The program's icons: the notification icon and the preview buttons'.
constexpr WORD kTrayIcon = 154;
constexpr WORD kNextIcon = 148;
constexpr WORD kPauseIcon = 149;
constexpr WORD kPlayIcon = 150;
constexpr WORD kPreviousIcon = 151;

// In milliseconds, so 3 seconds; Windows Vista and later ignore it and use the system's own
// notification time.
constexpr UINT kBalloonTimeout = 3000;

// The records, each at a place of its own in the log.
const qirvo::LogPosition kVersionXp = {0, L"TrayIcon", 59};
const qirvo::LogPosition kVersion2000 = {0, L"TrayIcon", 63};
const qirvo::LogPosition kVersionBeforeXp = {0, L"TrayIcon", 67};
const qirvo::LogPosition kVersionDefault = {0, L"TrayIcon", 125};
const qirvo::LogPosition kThumbButtonsCreated = {0, L"TrayIcon", 166};

// The text goes in as an argument, so a percent sign in it is not read as a format.
void Log(const qirvo::LogPosition& position, const wchar_t* text) {
  qirvo::WriteLog(position, L"%s", text);
}

HICON ProgramIcon(WORD id) {
  return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

// The record starts zeroed and at most 259 characters are copied into the 260 of szTip, so a long
// tip is cut and still ends in a zero. The mask names the fields the task bar is to read.
THUMBBUTTON Button(UINT id, const wchar_t* tip, WORD icon) {
  THUMBBUTTON button = {};
  button.dwMask = THB_ICON | THB_TOOLTIP | THB_FLAGS;
  button.iId = id;
  button.hIcon = ProgramIcon(icon);
  wcsncpy(button.szTip, tip, 259);
  button.dwFlags = THBF_ENABLED;
  return button;
}

// The record's size for the system's version: the layouts of older
// systems are shorter.
DWORD NotifyDataSize(int version_code) {
  if (version_code == 4) {
    Log(kVersionXp, L"Windows XP 环境！！！");
    return NOTIFYICONDATAW_V3_SIZE;
  }
  if (version_code == 9) {
    Log(kVersion2000, L"Windows 200 环境！！！");
    return NOTIFYICONDATAW_V2_SIZE;
  }
  if (version_code < 4) {
    Log(kVersionBeforeXp, L"早于Windows XP 环境！！！");
    return NOTIFYICONDATAW_V1_SIZE;
  }
  return sizeof(NOTIFYICONDATAW);
}

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  velk::FileRW file(path, true, false);
  int64_t size = file.IsOpen() ? file.GetSize() : -1;
  // Covers a file that did not open (-1) and an empty one (0), so the buffer below has at least
  // one byte to point at.
  if (size <= 0)
    return false;
  bytes->resize(static_cast<size_t>(size));
  // A short read counts as a failure, though bytes has already been resized by then.
  return file.Read(&(*bytes)[0], size) == size;
}

}  // namespace

TrayIcon::TrayIcon() : title_(L"Qirvo") {}

TrayIcon::~TrayIcon() {
  if (icon_)
    DestroyIcon(icon_);
  if (dwmapi_)
    FreeLibrary(dwmapi_);
  picture_.reset();
  if (taskbar_list_)
    taskbar_list_->Release();
}

UINT TrayIcon::tray_message() {
  return g_tray_message;
}

// The tray message has to be registered before AddIcon, which copies its id into the icon's
// record. Without dwmapi.dll the two task bar ids stay 0, so HandleMessage passes over their
// branches and taskbar_list_ stays null.
void TrayIcon::Init(HWND main_window) {
  main_window_ = main_window;
  g_tray_message = RegisterWindowMessageW(L"WM_TRAYICON");
  dwmapi_ = LoadLibraryW(L"dwmapi.dll");
  if (dwmapi_) {
    g_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    g_taskbar_button_created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    invalidate_iconic_bitmaps_ =
        reinterpret_cast<DwmInvalidateIconicBitmapsProc>(
            reinterpret_cast<void*>(
                GetProcAddress(dwmapi_, "DwmInvalidateIconicBitmaps")));
    set_window_attribute_ =
        reinterpret_cast<DwmSetWindowAttributeProc>(reinterpret_cast<void*>(
            GetProcAddress(dwmapi_, "DwmSetWindowAttribute")));
    set_iconic_thumbnail_ =
        reinterpret_cast<DwmSetIconicThumbnailProc>(reinterpret_cast<void*>(
            GetProcAddress(dwmapi_, "DwmSetIconicThumbnail")));
  }
  AddIcon();
}

void TrayIcon::AddIcon() {
  if (!icon_)
    icon_ = ProgramIcon(kTrayIcon);
  Log(kVersionDefault, L"默认为Windows 7 后的环境！！！");
  notify_data_ = NOTIFYICONDATAW();
  notify_data_.cbSize = NotifyDataSize(GetWindowsVersionCode());
  notify_data_.hWnd = main_window_;
  notify_data_.uID = 0;
  notify_data_.uFlags =
      NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO | NIF_GUID | NIF_SHOWTIP;
  // Mouse events on the icon reach main_window_ as this message.
  notify_data_.uCallbackMessage = g_tray_message;
  notify_data_.hIcon = icon_;
  wcscpy(notify_data_.szTip, L"Qirvo");
  wcscpy(notify_data_.szInfoTitle, L"Qirvo");
  notify_data_.dwInfoFlags = NIIF_INFO;
  // An icon the desktop shows already (added before) stays shown.
  shown_ = Shell_NotifyIconW(NIM_ADD, &notify_data_) || shown_;
}

bool TrayIcon::HandleMessage(UINT msg,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  // Unregistered ids are 0: they must not take WM_NULL for themselves.
  if (g_taskbar_created && msg == g_taskbar_created) {
    // The shell broadcasts this when it has made a new task bar, for example after Explorer
    // restarts; the new one has no icons, so ours is added again.
    AddIcon();
    return true;
  }
  if (g_taskbar_button_created && msg == g_taskbar_button_created) {
    if (!main_window_ || !dwmapi_)
      return true;
    // The message comes again with a new task bar button. The list object still serves, but the
    // new button has no preview buttons yet.
    if (taskbar_list_) {
      AddThumbButtons();
      return true;
    }
    ITaskbarList4* list = nullptr;
    HRESULT created =
        CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ITaskbarList4, reinterpret_cast<void**>(&list));
    if (FAILED(created) || !list)
      return true;
    taskbar_list_ = list;
    // HrInit has to come before any other call on the list.
    HRESULT init = taskbar_list_->HrInit();
    AddThumbButtons();
    qirvo::WriteLog(kThumbButtonsCreated, L"CreateThumbBarButtons %x",
                    static_cast<unsigned>(init));
    if (set_window_attribute_) {
      BOOL off = FALSE, on = TRUE;
      set_window_attribute_(main_window_, DWMWA_NCRENDERING_ENABLED, &off,
                            sizeof(off));
      // With the first two set, DWM shows a bitmap supplied by the window instead of its live
      // picture, and asks for it with WM_DWMSENDICONICTHUMBNAIL. The third turns off the peek at
      // the window.
      for (DWORD attribute : {DWMWA_FORCE_ICONIC_REPRESENTATION,
                              DWMWA_HAS_ICONIC_BITMAP, DWMWA_DISALLOW_PEEK})
        set_window_attribute_(main_window_, attribute, &on, sizeof(on));
    }
    // Comes after AddThumbButtons, because PrepareThumbButtons sets the tooltip to the plain
    // program name.
    taskbar_list_->SetThumbnailTooltip(main_window_, title_.c_str());
    return true;
  }
  if (msg == WM_COMMAND) {
    // A preview button click has THBN_CLICKED in the high word and the button's id in the low one:
    // 0x18000001 is button 1, toggle_play_pause. Other commands are left to the caller.
    if (HIWORD(wparam) != THBN_CLICKED)
      return false;
    // The order must match the ids 0, 1 and 2 given in PrepareThumbButtons.
    const std::function<void()>* calls[] = {
        &calls_.play_previous, &calls_.toggle_play_pause, &calls_.play_next};
    WORD id = LOWORD(wparam);
    if (id < 3 && *calls[id])
      (*calls[id])();
    return true;
  }
  if (msg == WM_DWMSENDICONICTHUMBNAIL) {
    // The high word is the greatest width and the low word the greatest height; the smaller
    // becomes the side of a square, so 200 by 120 gives 120. It is kept for thumbnails sent later
    // without a request.
    thumbnail_size_ = std::min<int>(HIWORD(lparam), LOWORD(lparam));
    if (picture_)
      SendIconicThumbnail(*picture_);
    else if (calls_.default_picture)
      SendIconicThumbnail(calls_.default_picture());
    if (result)
      *result = 1;
    return true;
  }
  return false;
}

void TrayIcon::PrepareThumbButtons() {
  buttons_[0] = Button(0, L"上一首", kPreviousIcon);
  buttons_[1] = play_button_ = Button(1, L"播放", kPlayIcon);
  buttons_[2] = Button(2, L"下一首", kNextIcon);
  // Shares id 1 with the play variant, so a click on either reaches the same call.
  pause_button_ = Button(1, L"暂停", kPauseIcon);
  if (taskbar_list_)
    taskbar_list_->SetThumbnailTooltip(main_window_, L"Qirvo");
  // Leaves the pause variant in buttons_[1], so AddThumbButtons adds the right one when playback
  // began before the task bar button existed.
  if (PlayManager::GetInstance()->GetPlayState() == kPlayStatePlaying)
    ShowPlayButton(true);
}

void TrayIcon::AddThumbButtons() {
  PrepareThumbButtons();
  // Has to follow PrepareThumbButtons, which sets button 0 back to enabled.
  if (calls_.queue_type && calls_.queue_type() == 1)
    buttons_[0].dwFlags = THBF_DISABLED;
  // A window's buttons can be added once and afterwards only updated, so all three go in now and
  // an unavailable one is disabled.
  if (taskbar_list_)
    taskbar_list_->ThumbBarAddButtons(main_window_, 3, buttons_);
}

void TrayIcon::SendIconicThumbnail(const velk_ui::Bitmap& bitmap) {
  // The size is 0 until DWM has first asked for a thumbnail.
  if (!thumbnail_size_ || bitmap.empty() || !set_iconic_thumbnail_)
    return;
  velk_ui::Bitmap square;
  velk_ui::ScaleBitmap(&square, bitmap, thumbnail_size_, thumbnail_size_);
  HBITMAP dib = velk_ui::CreateDibFromBitmap(square);
  if (!dib)
    return;
  set_iconic_thumbnail_(main_window_, dib, 0);
  // DWM keeps its own copy, so the bitmap is still ours to delete.
  DeleteObject(dib);
}

void TrayIcon::ShowBalloon(const wchar_t* text) {
  // Copies at most 255 characters into the 256 of szInfo; the last stays zero from AddIcon.
  wcsncpy(notify_data_.szInfo, text, 255);
  notify_data_.uTimeout = kBalloonTimeout;
  Shell_NotifyIconW(NIM_MODIFY, &notify_data_);
}

void TrayIcon::OnShutdownSoon(int seconds) {
  ShowBalloon(L"即将按照设置执行关机");
}

void TrayIcon::OnShutdownNow() {
  ShowBalloon(L"触发系统关机！！！！");
}

void TrayIcon::OnPlayStopped() {
  ShowBalloon(L"已按照设置暂停歌曲播放");
}

void TrayIcon::ShowPlayButton(bool pause) {
  if (!dwmapi_ || !taskbar_list_)
    return;
  // Stored as well as sent, because OnPlayQueueChanged sends the whole array again.
  buttons_[1] = pause ? pause_button_ : play_button_;
  taskbar_list_->ThumbBarUpdateButtons(main_window_, 3, buttons_);
}

void TrayIcon::OnWillPlaySongChanged(long new_song_id, long old_song_id) {
  title_ = L"Qirvo";
  // Dropped first, so a thumbnail request from here on gets the default picture and not the
  // previous song's.
  picture_.reset();
  // The preview shows the default picture until the song's arrives.
  if (calls_.default_picture)
    SendIconicThumbnail(calls_.default_picture());
  bool found = false;
  std::wstring text =
      calls_.song_text ? calls_.song_text(new_song_id, &found) : L"";
  if (found) {
    title_ = text;
    if (taskbar_list_)
      taskbar_list_->SetThumbnailTooltip(main_window_, title_.c_str());
  }
  // Without a song text the window title falls back to the program name set above.
  if (main_window_)
    SendMessageW(main_window_, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(title_.c_str()));
}

void TrayIcon::OnPlayQueueChanged(long queue_id, int queue_type) {
  if (!taskbar_list_)
    return;
  buttons_[0].dwFlags = queue_type != 0 ? THBF_DISABLED : THBF_ENABLED;
  taskbar_list_->ThumbBarUpdateButtons(main_window_, 3, buttons_);
}

void TrayIcon::OnWillPlayFile(long song_id) {
  ShowPlayButton(true);
}

void TrayIcon::OnWillPlayStream(long song_id) {
  ShowPlayButton(true);
}

void TrayIcon::OnPlaying(long song_id) {
  ShowPlayButton(true);
}

void TrayIcon::OnPaused(long song_id) {
  ShowPlayButton(false);
}

void TrayIcon::OnStopped(long song_id) {
  ShowPlayButton(false);
}

void TrayIcon::OnFinished(long song_id) {
  ShowPlayButton(false);
}

void TrayIcon::OnPhotoDownloadEnd(int64_t id,
                                  const std::wstring& path,
                                  bool success,
                                  PhotoType type) {
  // A download may finish after the song or queue has changed, so its id must match the current
  // one. Types not named here pass without an id check.
  if (type == kPhotoArtist) {
    if (!calls_.current_song_id || id != calls_.current_song_id())
      return;
  } else if (type == kPhotoChannel || type == kPhotoSongList) {
    if (!calls_.current_queue_id || id != calls_.current_queue_id())
      return;
  }
  if (!dwmapi_ || path.empty())
    return;
  if (!picture_)
    picture_ = std::make_unique<velk_ui::Bitmap>();
  std::string bytes;
  HBITMAP decoded = nullptr;
  if (!ReadWholeFile(path, &bytes) ||
      !DecodeImageFromMemory(bytes.data(), bytes.size(), &decoded))
    return;
  *picture_ = velk_ui::Bitmap::FromHBitmap(decoded);
  DeleteObject(decoded);
  // Makes DWM discard its cached thumbnail and ask again when it needs one; HandleMessage then
  // answers with the new picture_.
  if (invalidate_iconic_bitmaps_)
    invalidate_iconic_bitmaps_(main_window_);
}
