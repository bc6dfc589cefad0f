// Two tree views in a window under a person's hands, on the headless
// screen and on a virtual X display: selected rows dragged within a tree
// and to the other tree arrive in order, and on X a file list another
// program drags in arrives as rows.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/input.h"
#include "platform/ole.h"
#include "support/display_backend.h"
#include "support/xdnd_source.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

using test_support::DisplayBackend;
using test_support::Person;

const int kDisplayRow = 18;
const uint32_t kRowColor = 0x30A050;

// A tree whose drags run a person's next steps from inside the drag loop,
// as a person keeps moving while the program drags.
class ScriptedTree : public ExtTreeView {
 public:
  using ExtTreeView::ExtTreeView;
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape,
                                              DWORD keys) override {
    if (!steps.empty()) {
      std::function<void()> step = steps.front();
      steps.erase(steps.begin());
      step();
    }
    return ExtTreeView::QueryContinueDrag(escape, keys);
  }
  std::vector<std::function<void()>> steps;
};

std::vector<std::string> Names(const ExtTreeView& view) {
  std::vector<std::string> names;
  for (ExtTreeNode* row : view.roots())
    names.push_back(Name(row));
  return names;
}

// The owner's side of a drop of rows: the selected rows of the source
// move in their order above or below the target row.
void MoveSelectedRows(ExtTreeView* to,
                      ExtTreeNode* target,
                      Control* source,
                      int position,
                      std::vector<std::string>* arrivals) {
  auto* from = dynamic_cast<ExtTreeView*>(source);
  if (!from)
    return;
  std::vector<ExtTreeNode*> moving;
  from->GetSelectedNodes(&moving);
  std::vector<std::wstring> texts;
  for (ExtTreeNode* row : moving) {
    if (row == target)
      return;  // onto itself: nothing moves
    texts.push_back(row->text());
    arrivals->push_back(Name(row));
  }
  const std::wstring anchor = target ? target->text() : L"";
  for (auto it = moving.rbegin(); it != moving.rend(); ++it)
    from->RemoveNode(*it);
  int at = to->GetChildCount(nullptr);
  for (ExtTreeNode* row : to->roots()) {
    if (row->text() == anchor)
      at = row->index() + (position == ExtTreeView::kDropBelow ? 1 : 0);
  }
  for (const std::wstring& text : texts) {
    ExtTreeNode* row = to->InsertNode(nullptr, at++);
    row->SetText(text.c_str());
  }
}

class TreeDragOnEachBackend : public testing::TestWithParam<DisplayBackend> {
 protected:
  ~TreeDragOnEachBackend() override { UiShutdown(); }
};

TEST_P(TreeDragOnEachBackend, RowsAndFilesArriveInOrder) {
  const DisplayBackend backend = GetParam();
  test_support::RunOnDisplayBackend(backend, {}, [backend] {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
      Bitmap row_picture;
      ASSERT_TRUE(row_picture.Allocate(4, 4));
      row_picture.Erase(0xFF000000 | kRowColor);
      DefaultExtTreeNodeFactory factory;
      WindowContainer window;
      RECT bounds = {100, 100, 500, 400};
      window.SetBounds(&bounds);
      ScriptedTree* trees[2];
      std::vector<std::string> arrivals;
      std::vector<std::wstring> files;
      for (int i = 0; i < 2; ++i) {
        auto* tree = trees[i] = new ScriptedTree(&factory);
        RECT area = {10 + 200 * i, 10, 190 + 200 * i, 280};
        tree->SetBounds(&area);
        tree->SetPictures(nullptr, nullptr, &row_picture, &row_picture,
                          &row_picture);
        tree->set_multi_select(true);
        tree->set_drag_drop_enabled(true);
        tree->set_track_drop_position(true);
        tree->drop_control = [tree, &arrivals](
                                 ExtTreeView*, ExtTreeNode* target,
                                 Control* source, DWORD* effect, int position) {
          MoveSelectedRows(tree, target, source, position, &arrivals);
          *effect = DROPEFFECT_MOVE;
        };
        tree->SetDropDataHandler(
            [tree, &files](ExtTreeView*, ExtTreeNode*,
                           const std::vector<std::wstring>& items,
                           DWORD* effect, int) {
              for (const std::wstring& item : items) {
                files.push_back(item);
                tree->AppendNode(nullptr)->SetText(item.c_str());
              }
              *effect = DROPEFFECT_COPY;
            });
        window.AddChild(tree);
      }
      ExtTreeView* a = trees[0];
      ExtTreeView* b = trees[1];
      AppendRows(a, nullptr, 10);
      AppendRows(b, nullptr, 3);
      ASSERT_TRUE(window.Create(nullptr));
      window.ShowWindow(true, false);
      // Screen points over row |row| of a tree, |dy| below its middle.
      auto at = [](ExtTreeView* tree, int row, int dy) {
        POINT point = {60, row * kDisplayRow + kDisplayRow / 2 + dy};
        tree->ClientToScreen(&point);
        return point;
      };
      const POINT first = at(a, 0, 0);
      ASSERT_EQ(kRowColor,
                test_support::AwaitScreenPixel(first.x, first.y, kRowColor));

      Person person;
      auto click = [&](ExtTreeView* tree, int row, bool ctrl) {
        if (ctrl)
          person.Key(VK_CONTROL, true);
        const POINT point = at(tree, row, 0);
        person.Click(point.x, point.y);
        if (ctrl)
          person.Key(VK_CONTROL, false);
      };
      // Presses a selected row and drags it past the drag distance; the
      // rest of the way runs from inside the drag loop.
      auto drag = [&](ScriptedTree* from, int row, ExtTreeView* to, int to_row,
                      int dy) {
        const POINT start = at(from, row, 0);
        const POINT end = at(to, to_row, dy);
        from->steps = {[&person, end] { person.MoveTo(end.x, end.y - 3); },
                       [&person, end] { person.MoveTo(end.x, end.y); },
                       [&person] { person.Button(false); }};
        person.MoveTo(start.x, start.y);
        person.Button(true);
        person.MoveTo(start.x, start.y + 12);
      };
      // The whole way at once, as a display under load merges a run of
      // quick moves into one: press, one move onto the target, release,
      // all queued before the tree sees the press.
      auto fling = [&](ExtTreeView* from, int row, ExtTreeView* to, int to_row,
                       int dy) {
        const POINT start = at(from, row, 0);
        const POINT end = at(to, to_row, dy);
        person.MoveTo(start.x, start.y);
        person.Button(true);
        person.MoveTo(end.x, end.y);
        person.Button(false);
      };

      // a2, a4 and a5 go below a8.
      // Each click waits for the last to be taken, as a person looks
      // before clicking again.
      auto select = [&](int row, bool ctrl,
                        const std::vector<std::string>& selected) {
        click(a, row, ctrl);
        EXPECT_TRUE(PumpUntil([a, &selected] {
          return SelectedNames(*a) == selected;
        })) << testing::PrintToString(SelectedNames(*a));
      };
      select(2, false, {"r2"});
      select(4, true, {"r2", "r4"});
      select(5, true, {"r2", "r4", "r5"});
      drag(trees[0], 4, a, 8, 6);
      ASSERT_TRUE(PumpUntil([&arrivals] { return arrivals.size() == 3; }));
      EXPECT_EQ((std::vector<std::string>{"r2", "r4", "r5"}), arrivals);
      EXPECT_EQ((std::vector<std::string>{"r0", "r1", "r3", "r6", "r7", "r8",
                                          "r2", "r4", "r5", "r9"}),
                Names(*a));
      ASSERT_TRUE(
          PumpUntil([a] { return a->mouse_mode() == ExtTreeView::kModeNone; }));

      // r6 and r7 go above b1 in the other tree.
      arrivals.clear();
      select(3, false, {"r6"});
      select(4, true, {"r6", "r7"});
      // The headless screen routes input the moment it is made, and a
      // retrieved move reads the buttons as they are by then, not as the
      // move carried them: there the fling's move reads as the button up
      // and the way is walked from inside the drag loop instead.
      if (backend == DisplayBackend::kX11)
        fling(a, 3, b, 1, -6);
      else
        drag(trees[0], 3, b, 1, -6);
      ASSERT_TRUE(PumpUntil([&arrivals] { return arrivals.size() == 2; }));
      EXPECT_EQ((std::vector<std::string>{"r0", "r6", "r7", "r1", "r2"}),
                Names(*b));
      EXPECT_EQ(8u, a->roots().size());

      if (backend == DisplayBackend::kX11) {
        // A file manager's list lands in the other tree as rows.
        const POINT over = at(b, 2, 0);
        test_support::XdndFileSource source(
            over.x, over.y,
            "file:///music/a%20b.mp3\r\nfile:///music/%E9%9F%B3.flac\r\n");
        ASSERT_TRUE(PumpUntil([&source] { return source.done(); }))
            << source.failure();
        EXPECT_TRUE(source.accepted()) << source.failure();
        EXPECT_EQ((std::vector<std::wstring>{L"/music/a b.mp3",
                                             L"/music/\u97f3.flac"}),
                  files);
        EXPECT_EQ(L"/music/\u97f3.flac", b->roots().back()->text());
      }
      DestroyWindow(window.GetHwnd());
      PumpMessages();
    }
    OleUninitialize();
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         TreeDragOnEachBackend,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
}  // namespace velk_ui
