// The navigation of the program's skin under a person's hands, on the
// headless screen and on a real X display: a click on a playlist shows it,
// a song dragged from a song list onto it lands in it, and the list is
// renamed by typing into the rename form its menu opens. What the screen
// showed is kept as a picture (QIRVO_SCREENSHOT_DIR).

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppControl/bitmaps/app_bitmap_list.h"
#include "AppControl/menu/menu.h"
#include "AppUI/Form/new_list_form.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/operation_services.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/MainNavPanel/song_drag_source.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "platform/ole.h"
#include "support/display_backend.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

const int kNavRow = MainNavigationDefaultTreeNode::kRowHeight;
const int kSongRow = 24;
// The skin's colour of a chosen list's accent mark.
const uint32_t kAccent = 0x1DB9A0;

// A song list beside the navigation whose drags run a person's next steps
// from inside the drag loop, as a person keeps moving while it drags.
class NavSongRows : public velk_ui::ExtTreeView, public SongDragSource {
 public:
  NavSongRows() : velk_ui::ExtTreeView(&factory_) {}
  std::vector<long> GetDraggedSongIds(long* source_list_id) override {
    *source_list_id = PlaylistManager::kLocalMusicListId;
    std::vector<velk_ui::ExtTreeNode*> rows;
    GetSelectedNodes(&rows);
    std::vector<long> ids;
    for (velk_ui::ExtTreeNode* row : rows)
      ids.push_back(row->GetTag());
    return ids;
  }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape,
                                              DWORD keys) override {
    if (!steps.empty()) {
      std::function<void()> step = steps.front();
      steps.erase(steps.begin());
      step();
    }
    return velk_ui::ExtTreeView::QueryContinueDrag(escape, keys);
  }
  std::vector<std::function<void()>> steps;

 private:
  velk_ui::DefaultExtTreeNodeFactory factory_;
};

class NavRecorder : public NavigationItemChangedObserver {
 public:
  void OnNavigationItemChanged(int type, long id) override {
    shown.emplace_back(type, id);
  }
  std::vector<std::pair<int, long>> shown;
};

class NavigationScreenTest : public testing::TestWithParam<DisplayBackend> {
 protected:
  ~NavigationScreenTest() override { velk_ui::UiShutdown(); }
};

POINT At(velk_ui::Control* control, int x, int y) {
  POINT point = {x, y};
  control->ClientToScreen(&point);
  return point;
}

TEST_P(NavigationScreenTest, APersonChoosesFillsAndRenamesAList) {
  std::ostringstream backend;
  test_support::PrintTo(GetParam(), &backend);
  const std::string suffix = "_" + backend.str() + ".png";
  test_support::RunOnDisplayBackend(GetParam(), {}, [suffix] {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
      list_test::SongLibrary library;
      const long evening = library.lists()->AddPlaylist(L"Evening");
      const std::vector<long> songs = library.AddSongs(3);
      library.Reopen(false);
      OperationServices operations;
      operations.lists = library.lists();
      ScopedOperationServices scoped(operations);

      velk_ui::SkinManager manager;
      velk_ui::SkinManager::SetGlobal(&manager);
      manager.Load(L"" QIRVO_SKIN_PACKAGE);
      manager.ApplyRootAttributes();

      MainNavigationPanel::Services services;
      services.lists = library.lists();
      services.bitmap = [](int index) {
        return AppBitmapList::GetInstance()->GetBitmap(index);
      };
      services.add_songs = [&library](const std::vector<long>& ids,
                                      const SongSource& source, long list_id) {
        library.lists()->AddSong(list_id, ids, source);
        return true;
      };
      services.show_rename_list = [&library](long list_id) {
        ShowRenameListForm(library.lists()->GetPlaylist(list_id));
      };
      // The list menu's choice: rename.
      services.show_menu = [](Menu* menu, velk_ui::Window*, POINT) {
        menu->ExecuteCommand(4);
      };
      NavRecorder recorder;
      auto form = std::make_unique<velk_ui::Form>();
      form->set_element_name("NavigationGallery");
      form->DisableMaximize();
      auto* panel = new MainNavigationPanel(services);
      panel->navigation_observers().AddObserver(&recorder);
      panel->ObserveManagers();
      form->AddChild(panel);
      ASSERT_TRUE(form->Create(nullptr));
      auto* rows = new NavSongRows;
      RECT area = {230, 10, 450, 10 + 3 * kSongRow};
      rows->SetBounds(&area);
      rows->SetDefaultRowHeight(kSongRow);
      rows->set_drag_drop_enabled(true);
      form->AddChild(rows);
      for (long id : songs) {
        velk_ui::ExtTreeNode* row = rows->AppendNode(nullptr);
        row->SetText((L"song " + std::to_wstring(id)).c_str());
        row->SetTag(static_cast<int>(id));
      }
      form->ShowWindow(true, false);
      library.LoadLists();
      library.Settle({});
      panel->tree_view()->SetNodeExpanded(false, panel->root(1));
      MainNavigationIconTreeNode* row =
          panel->FindChildNode(evening, MainNavigationPanel::kPlaylistSection);
      ASSERT_TRUE(row);
      // Rows: the library, the radio, the playlists, local music,
      // downloads, favourites, Evening.
      const int evening_y = 6 * kNavRow + kNavRow / 2;
      const POINT on_row = At(panel->tree_view(), 60, evening_y);

      Person person;
      person.Click(on_row.x, on_row.y);
      ASSERT_TRUE(velk_ui::PumpUntil([&recorder, evening] {
        return !recorder.shown.empty() &&
               recorder.shown.back() == std::make_pair(2, evening);
      }));
      // The chosen list carries the accent mark at its left edge.
      const POINT mark = At(panel->tree_view(), 1, evening_y);
      EXPECT_EQ(kAccent,
                test_support::AwaitScreenPixel(mark.x, mark.y, kAccent));

      // A song dragged from the list beside onto Evening lands there.
      // Chosen first, the row is pressed again away from the click (not a
      // double click) and dragged.
      const POINT choose = At(rows, 20, kSongRow + kSongRow / 2);
      person.Click(choose.x, choose.y);
      ASSERT_TRUE(velk_ui::PumpUntil([rows] {
        std::vector<velk_ui::ExtTreeNode*> selected;
        rows->GetSelectedNodes(&selected);
        return selected.size() == 1;
      }));
      const POINT start = At(rows, 120, kSongRow + kSongRow / 2);
      rows->steps = {[&] { person.MoveTo(on_row.x, on_row.y - 3); },
                     [&] { person.MoveTo(on_row.x, on_row.y); },
                     [&] { person.Button(false); }};
      person.MoveTo(start.x, start.y);
      person.Button(true);
      // The move past the drag distance starts the drag.
      person.MoveTo(start.x, start.y + 12);
      ASSERT_TRUE(velk_ui::PumpUntil([&library, evening, &songs] {
        library.Settle({});
        return library.lists()->IsExistsSong(evening, songs[1]);
      }));
      EXPECT_FALSE(library.lists()->IsExistsSong(evening, songs[0]));

      // The rename form opens with the name selected; typing replaces it.
      velk_ui::NestedLoopStepper stepper;
      stepper.When(
          [] {
            HWND window = GetForegroundWindow();
            return window && IsWindowVisible(window) &&
                   dynamic_cast<NewListForm*>(
                       velk_ui::WindowContainer::FromHwnd(window));
          },
          [&person] {
            person.Type(L"Night");
            person.Key(VK_RETURN, true);
            person.Key(VK_RETURN, false);
          });
      person.RightClick(on_row.x, on_row.y);
      ASSERT_TRUE(velk_ui::PumpUntil([&library, row] {
        library.Settle({});
        return row->GetText() == L"Night";
      }));
      EXPECT_EQ(L"Night", library.lists()->GetPlaylist(evening)->GetName());

      const POINT corner = At(panel, 0, 0);
      RECT shot = {corner.x, corner.y, corner.x + panel->GetWidth(),
                   corner.y + panel->GetHeight()};
      std::vector<uint32_t> seen = test_support::AwaitScreenArea(
          shot, [](const std::vector<uint32_t>& pixels) {
            return std::find(pixels.begin(), pixels.end(), kAccent) !=
                   pixels.end();
          });
      EXPECT_FALSE(
          test_support::KeepScreenshot(shot, seen, "navigation" + suffix)
              .empty());
      panel->StopObservingManagers();
      form.reset();
      AppBitmapList::GetInstance()->DeleteBitmaps();
      velk_ui::SkinManager::SetGlobal(nullptr);
    }
    OleUninitialize();
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         NavigationScreenTest,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
