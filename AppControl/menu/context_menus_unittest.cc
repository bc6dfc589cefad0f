// The items of the context menus: which are there, in which order, enabled
// and ticked, from the state their sources report.

#include <memory>
#include <string>
#include <vector>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/general_playlist_menu.h"
#include "AppControl/menu/main_navigation_my_playlist_menu.h"
#include "AppControl/menu/menu_sources.h"
#include "AppControl/menu/radio_channel_tree_node_menu.h"
#include "AppControl/menu/tray_menu.h"
#include "AppControl/menu/view_playlist_model.h"
#include "core/playlist/playlist.h"
#include "gtest/gtest.h"

namespace {

typedef std::shared_ptr<Playlist> List;

List MakeList(long id, const std::wstring& name, PlaylistType type) {
  return std::make_shared<Playlist>(id, name, type, 0);
}

// Each item as "id:label", "-" for a separator, "!" before a disabled one.
std::vector<std::string> Items(const velk_ui::MenuModel& model) {
  std::vector<std::string> out;
  for (int i = 0; i < model.GetItemCount(); ++i) {
    // Handled first, so no label, state or command id is asked of a separator.
    if (model.GetTypeAt(i) == velk_ui::MenuModel::Separator) {
      out.push_back("-");
      continue;
    }
    std::string label;
    for (wchar_t c : model.GetLabelAt(i))
      label += c < 128 ? static_cast<char>(c) : '?';
    out.push_back(std::string(model.IsEnabledAt(i) ? "" : "!") +
                  std::to_string(model.GetCommandIdAt(i)) + ":" + label);
  }
  return out;
}

// Sets just the two playlist callbacks, for menus that need no player or settings state. Each
// callback holds its own copy of the lists and so does not depend on the argument's lifetime.
MenuSources Lists(std::vector<List> lists) {
  MenuSources sources;
  sources.playlists = [lists] { return lists; };
  sources.find_playlist = [lists](long id) {
    for (const List& list : lists) {
      if (list->list_id() == id)
        return list;
    }
    // An empty pointer tells the caller that no list has this id.
    return List();
  };
  return sources;
}

// The playing list and the favourites come first, then the user lists from last to first; the
// current list and the collected one are left out. A keeps command 18 and B keeps 19 whichever
// list is current, so leaving out an entry does not renumber the others.
TEST(ContextMenusTest, TheAddToListShowsEveryOtherListNewestFirst) {
  const List playing = MakeList(0, L"Playing", kPlaylistPlaying);
  const List favourites = MakeList(3, L"Liked", kPlaylistFavourites);
  const List a = MakeList(4, L"A", kPlaylistUser);
  const List b = MakeList(5, L"B", kPlaylistUser);
  const List collected = MakeList(6, L"C", kPlaylistCollected);
  const MenuSources all = Lists({playing, favourites, a, b, collected});
  // Without user lists the part above the separator can shrink to one entry or to none.
  const MenuSources fixed_only = Lists({playing, favourites});
  struct Case {
    const char* name;
    bool include_playing;
    List current;
    // Points to one of the two sources above, which live until the test ends.
    const MenuSources* sources;
    std::vector<std::string> items;
  };
  // In the last case the favourites are current and the playing list is excluded, so nothing
  // precedes the new-list item and the separator goes as well.
  const Case cases[] = {
      {"from a user list",
       true,
       a,
       &all,
       {"11:Playing", "12:Liked", "19:B", "-", "13:????"}},
      {"from the favourites",
       true,
       favourites,
       &all,
       {"11:Playing", "19:B", "18:A", "-", "13:????"}},
      {"from the playing list",
       true,
       playing,
       &all,
       {"12:Liked", "19:B", "18:A", "-", "13:????"}},
      {"without the playing list",
       false,
       b,
       &all,
       {"12:Liked", "18:A", "-", "13:????"}},
      {"no user lists",
       false,
       playing,
       &fixed_only,
       {"12:Liked", "-", "13:????"}},
      {"nothing before the new list",
       false,
       favourites,
       &fixed_only,
       {"13:????"}},
  };
  for (const Case& test : cases) {
    // Adds the case's name to the message of a failed expectation.
    SCOPED_TRACE(test.name);
    ViewPlaylistModel model(test.include_playing, test.current, *test.sources);
    EXPECT_EQ(test.items, Items(model));
  }
}

TEST(ContextMenusTest, MasksPickAndGreyItems) {
  // The first mask picks the items and the second greys them: 0x003 shows items 0 and 1, and 0x002
  // disables item 1.
  MainNavigationMyPlaylistMenu nav(0x003, 0x002);
  EXPECT_EQ((std::vector<std::string>{"0:??", "!1:???????"}),
            Items(*nav.root_model()));
  // Here mask bits and command ids differ: bits 0, 2 and 11 are set, yet the items are 0, 1 and 4.
  // Bit 0 is also in the second mask, so item 0 is greyed.
  GeneralPlaylistMenu songs(4, 0x004 | 0x001 | 0x800, 0x001,
                            Lists({MakeList(3, L"Liked", kPlaylistFavourites),
                                   MakeList(4, L"A", kPlaylistUser)}));
  EXPECT_EQ((std::vector<std::string>{"!0:??", "1:??", "4:???"}),
            Items(*songs.root_model()));
  // A has list id 4, the menu's first argument, so the submenu leaves it out as the current list
  // and Liked alone stands above the separator.
  EXPECT_EQ((std::vector<std::string>{"12:Liked", "-", "13:????"}),
            Items(*songs.root_model()->GetSubmenuModelAt(2)));
  // The argument chooses the set of items: both menus begin with item 0, then 0 adds item 1, while
  // 1 adds items 2 and 3.
  RadioChannelTreeNodeMenu collected(0);
  RadioChannelTreeNodeMenu history(1);
  EXPECT_EQ((std::vector<std::string>{"0:??", "1:????"}),
            Items(*collected.root_model()));
  EXPECT_EQ((std::vector<std::string>{"0:??", "2:????", "3:????"}),
            Items(*history.root_model()));
}

TEST(ContextMenusTest, TheTrayMenuFollowsThePlayerAndTheSettings) {
  struct Case {
    const char* name;
    int play_state;
    int queue_type;
    bool lyric_visible;
    bool lyric_locked;
    bool logged_in;
    std::vector<int> ids;
    bool previous_enabled;
  };
  // The second case changes the play state, the queue, both lyric flags and the login at once.
  // Four places then show their other command: 1 becomes 0, 8 becomes 9, 10 becomes 11 and 14
  // becomes 15. The rest of the order stays the same.
  const Case cases[] = {
      {"opening",
       0,
       0,
       false,
       false,
       false,
       {1, 2, 3, 4, 8, 10, -1, 12, 13, 14, -1, 16},
       true},
      {"paused on a radio channel with the lyric shown and locked",
       4,
       1,
       true,
       true,
       true,
       {0, 2, 3, 4, 9, 11, -1, 12, 13, 15, -1, 16},
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MenuSources sources;
    // Several callbacks refer to the loop's current case instead of copying it; the sources and
    // the menu end with the same turn of the loop.
    sources.play_state = [&] { return test.play_state; };
    // The same in both cases: order 1 ticks the repeat-one item and leaves list loop without a
    // tick.
    sources.play_order = [] { return 1; };
    sources.queue_type = [&] { return test.queue_type; };
    sources.auto_launch = [] { return true; };
    sources.desktop_lyric_visible = [&] { return test.lyric_visible; };
    sources.desktop_lyric_locked = [&] { return test.lyric_locked; };
    sources.logged_in = [&] { return test.logged_in; };
    TrayMenu menu(sources);
    velk_ui::MenuModel* model = menu.root_model();
    std::vector<int> ids;
    // No item is skipped, so separators take their places too, as the -1 entries of the expected
    // ids.
    for (int i = 0; i < model->GetItemCount(); ++i)
      ids.push_back(model->GetCommandIdAt(i));
    EXPECT_EQ(test.ids, ids);
    // One flag serves two commands: previous and play order are both enabled in the opening case
    // and both greyed on the radio channel.
    EXPECT_EQ(test.previous_enabled,
              menu.IsCommandEnabled(TrayMenu::kPrevious));
    EXPECT_EQ(test.previous_enabled,
              menu.IsCommandEnabled(TrayMenu::kPlayOrder));
    // Ticks: auto launch, and the play order's item only.
    EXPECT_TRUE(menu.IsItemChecked(TrayMenu::kAutoLaunch));
    EXPECT_FALSE(menu.IsItemChecked(TrayMenu::kListLoop));
    EXPECT_TRUE(menu.IsItemChecked(TrayMenu::kRepeatOne));
    EXPECT_FALSE(menu.IsItemChecked(TrayMenu::kSettings));
  }
}

}  // namespace
