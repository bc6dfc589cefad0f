// Every song table holds its head, its rows' tree, what lies over the rows
// and its scroll bar as children in that painting order, the tree joined to
// that head and bar.

#include "AppUI/ListPanelBase/music_list_panel_base.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"
#include "AppUI/ListPanelBase/general_music_list_panel.h"
#include "AppUI/ListPanelBase/local_music_list_panel.h"
#include "AppUI/PlayingList/playing_music_list_panel.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// TEST_F takes its suite name from a class, so this empty one gives the test its own suite while
// the set-up comes from WidgetTest.
class MusicListPanelBaseTest : public velk_ui::WidgetTest {};

// Reads a control list as element names, in list order. A control without a name yields an empty
// string, because building a std::string from a null pointer is undefined.
std::vector<std::string> Names(const std::vector<velk_ui::Control*>& list) {
  std::vector<std::string> names;
  for (velk_ui::Control* control : list)
    names.push_back(control->element_name() ? control->element_name() : "");
  return names;
}

TEST_F(MusicListPanelBaseTest, TheBarPaintsOverTheRowsAndWhatLiesOnThem) {
  struct Case {
    // A factory rather than a panel, so each panel is made inside the loop and is gone before the
    // next one is built.
    std::function<std::unique_ptr<MusicListPanelBase>()> make;
    std::vector<std::string> children;
  };
  const Case cases[] = {
      {[] { return std::make_unique<GeneralMusicListPanel>(nullptr); },
       {"ListHead", "GeneralList", "ListScrollBar"}},
      {[] { return std::make_unique<LocalMusicListPanel>(nullptr); },
       {"ListHead", "LocalList", "ListGroupNameContainer", "ListScrollBar"}},
      {[] { return std::make_unique<PlayingMusicListPanel>(nullptr); },
       {"PlayinglistHead", "Playinglist", "PlayinglistScrollBar"}},
      {[] { return std::make_unique<MiniPlayingMusicListPanel>(nullptr); },
       {"PlayinglistHead", "Playinglist", "PlayinglistScrollBar"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MusicListPanelBase> panel = c.make();
    SCOPED_TRACE(panel->element_name());
    EXPECT_EQ(c.children, Names(panel->children()));
    // The same expected list serves both checks, so a child must stand at the same place in the
    // tab order as among the children.
    EXPECT_EQ(c.children, Names(panel->tab_order()));
    CustomMusicTreeList* tree = panel->GetTreeView();
    // Fatal on failure, since the checks below dereference the tree; it also ends the test before
    // the remaining panels are tried.
    ASSERT_TRUE(tree);
    EXPECT_EQ(panel.get(), tree->parent());
    EXPECT_EQ(panel->column_head(), tree->column_head());
    EXPECT_EQ(panel->scroll_bar(), tree->scroll_bar());
  }
}

}  // namespace
