#include "AppUI/Form/ui_toast_center.h"

#include <utility>

#include "AppUI/Form/toast_manager.h"
#include "core/playlist/playlist_manager.h"

const wchar_t UIToastCenter::kAdded[] = L"已成功添加";

namespace {

// The page notices that show a toast: 1 a page plays a sample, 5 a text of
// the page's own.
constexpr int kWebNoticeSample = 1;
constexpr int kWebNoticeText = 5;
// The share's second value names the network; 0 is Sina Weibo.
constexpr int32_t kSinaWeibo = 0;

}  // namespace

UIToastCenter::UIToastCenter(PlaylistManager* lists,
                             ToastFunction toast,
                             std::wstring module_folder)
    : lists_(lists),
      toast_(toast),
      modules_(std::move(module_folder), std::move(toast)) {}

UIToastCenter::~UIToastCenter() = default;

void UIToastCenter::OnSongItemAdded(long list_id,
                                    long song_id,
                                    OperationStep step) {
  // One toast per batch, at its end.
  if (step != kOperationEnd || list_id == -1)
    return;
  std::wstring text = kAdded;
  if (list_id == PlaylistManager::kPlayingListId ||
      list_id == PlaylistManager::kFavouritesListId) {
    text += L"到" + ListName(list_id);
  } else if (list_id == PlaylistManager::kDownloadsListId) {
    text += L"下载任务";
  } else {
    text += L"至歌单";
  }
  Toast(text);
}

void UIToastCenter::OnDownloadTaskAdded(OperationStep step, long song_id) {
  if (step == kOperationEnd)
    Toast(L"已成功添加下载任务");
}

void UIToastCenter::OnCacheCleanBegin(const std::wstring& folder) {
  Toast(L"正在清除缓存...");
}

void UIToastCenter::OnCacheCleanEnd() {
  Toast(L"缓存清除完成");
}

void UIToastCenter::OnWebNotify(int code, const std::wstring& text) {
  if (code == kWebNoticeSample)
    Toast(L"精华试听播放中...");
  else if (code == kWebNoticeText)
    Toast(text);
}

void UIToastCenter::OnBrowserModuleMissing() {
  modules_.Check(L"网页组件", L"webbrowser.so");
}

void UIToastCenter::OnUnrecognizedMedia(long cookie) {
  // A song the codec module would have read looks unrecognized when the
  // module is not there.
  modules_.Check(L"解码组件", L"decoder.so");
}

void UIToastCenter::OnShareSNS(int32_t user_id,
                               int32_t sns_type,
                               int32_t code,
                               const std::wstring& text) {
  if (sns_type == kSinaWeibo)
    Toast(L"新浪微博：" + text);
}

void UIToastCenter::Toast(const std::wstring& text) {
  if (toast_)
    toast_(text, kToastMs);
  else
    ToastManager::Toast(text, kToastMs);
}

std::wstring UIToastCenter::ListName(long list_id) {
  PlaylistManager* lists = lists_ ? lists_ : PlaylistManager::GetInstance();
  PlaylistPtr list = lists ? lists->GetPlaylist(list_id) : nullptr;
  return list ? list->GetName() : std::wstring();
}
