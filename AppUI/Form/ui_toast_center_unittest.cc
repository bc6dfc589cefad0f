// The toast centre over a real song library: a batch of songs added to a
// list gives one toast naming where they went; the other reports give
// their fixed texts.

#include "AppUI/Form/ui_toast_center.h"

#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"

namespace {

typedef std::vector<std::wstring> Texts;

class UIToastCenterTest : public testing::Test {
 protected:
  UIToastCenterTest()
      : center_(library_.lists(), [this](const std::wstring& text, int ms) {
          EXPECT_EQ(UIToastCenter::kToastMs, ms);
          toasts_.push_back(text);
        }) {
    // Registered for song reports alone; the tests call the centre's other handlers directly.
    library_.lists()->GetObserverWrapper()->song_item_observers().AddObserver(
        &center_);
  }
  ~UIToastCenterTest() override {
    // Has to happen in the destructor body: center_ is destroyed before library_, whose observer
    // list would otherwise still point at it.
    library_.lists()
        ->GetObserverWrapper()
        ->song_item_observers()
        .RemoveObserver(&center_);
  }

  // Empties the record as it returns it, so each expectation sees just the toasts since the
  // previous call.
  Texts Take() {
    Texts taken;
    taken.swap(toasts_);
    return taken;
  }

  // The order of these members matters: center_ is built from library_ and its callback writes to
  // toasts_, so both must be constructed before it and outlive it.
  list_test::SongLibrary library_;
  Texts toasts_;
  UIToastCenter center_;
};

TEST_F(UIToastCenterTest, ABatchOfSongsAddedToAListShowsOneToast) {
  const long user_list = library_.lists()->AddPlaylist(L"Evening");
  const std::vector<long> songs = library_.AddSongs(10);
  library_.AddToList(user_list, songs);
  library_.Settle({});
  EXPECT_EQ(Texts{L"已成功添加至歌单"}, Take());

  library_.AddToList(PlaylistManager::kFavouritesListId, {songs[0]});
  library_.Settle({});
  EXPECT_EQ(Texts{L"已成功添加到我的最爱"}, Take());
}

TEST_F(UIToastCenterTest, TheListDecidesTheText) {
  struct Case {
    long list_id;
    OperationStep step;
    const wchar_t* toast;  // Null: none.
  } const cases[] = {
      {0, kOperationEnd, L"已成功添加到播放列表"},
      {1, kOperationEnd, L"已成功添加至歌单"},
      {2, kOperationEnd, L"已成功添加下载任务"},
      {3, kOperationEnd, L"已成功添加到我的最爱"},
      {7, kOperationEnd, L"已成功添加至歌单"},
      {-1, kOperationEnd, nullptr},
      {3, kOperationBegin, nullptr},
      {3, kOperationItem, nullptr},
  };
  for (const Case& c : cases) {
    // Calling the handler directly lets ids such as 7 stand without a real list: a name is looked
    // up for the playing list and the favourites, and the other texts are fixed.
    center_.OnSongItemAdded(c.list_id, 5, c.step);
    EXPECT_EQ(c.toast ? Texts{c.toast} : Texts(), Take())
        << "list " << c.list_id << " step " << c.step;
  }
}

TEST_F(UIToastCenterTest, OtherReportsShowTheirTexts) {
  // Ten calls give seven toasts. The silent ones are the step that is not the end, page code 2 and
  // network 1; page code 5 with an empty text still gives an empty toast.
  center_.OnDownloadTaskAdded(kOperationItem, 4);
  center_.OnDownloadTaskAdded(kOperationEnd, -1);
  center_.OnCacheCleanBegin(L"/cache");
  center_.OnCacheCleanEnd();
  center_.OnWebNotify(1, L"ignored");
  center_.OnWebNotify(5, L"");
  center_.OnWebNotify(5, L"page says");
  center_.OnWebNotify(2, L"none");
  center_.OnShareSNS(9, 0, 200, L"分享成功");
  center_.OnShareSNS(9, 1, 200, L"another network");
  EXPECT_EQ(
      (Texts{L"已成功添加下载任务", L"正在清除缓存...", L"缓存清除完成",
             L"精华试听播放中...", L"", L"page says", L"新浪微博：分享成功"}),
      Take());
}

}  // namespace
