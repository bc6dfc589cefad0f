// The tree view as a drop target: the row and position a drag points at,
// hovering that opens folders and scrolls, and what each kind of drop hands
// to the owner, including media another program filled badly.

#include <string.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ole.h"
#include "ui_framework/core/input/ole_data_object.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/drop_data_reader.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

const int kDragRow = 18;

HGLOBAL Block(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty())
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Puts |bytes| on |data| as |format|.
void Put(OleDataObject* data, UINT format, const std::string& bytes) {
  FORMATETC entry = {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT,
                     -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = Block(bytes);
  ASSERT_EQ(S_OK, data->SetData(&entry, &medium, TRUE));
}

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A CF_HDROP block of narrow names.
std::string NarrowDropFiles(const std::vector<std::string>& names) {
  std::string block = Le32(20) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
  for (const std::string& name : names)
    block += name + '\0';
  return block + '\0';
}

struct Drop {
  std::string target;
  std::vector<std::wstring> items;
  Control* source = nullptr;
  int position = -1;
};

class TreeDropTest : public WidgetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WidgetSkin skin;
    skin.elements = "<Tree Name=\"Tree\" Position=\"0,0,300,180\"/>";
    LoadSkin(skin);
    view_ = new ExtTreeView(&factory_);
    view_->set_element_name("Tree");
    ShowWindowWith({view_});
    view_->set_drag_drop_enabled(true);
    view_->set_track_drop_position(true);
    view_->SetDropDataHandler([this](ExtTreeView*, ExtTreeNode* target,
                                     const std::vector<std::wstring>& items,
                                     DWORD* effect, int position) {
      drops_.push_back(Drop{Name(target), items, nullptr, position});
      *effect = DROPEFFECT_COPY;
    });
    view_->drop_control = [this](ExtTreeView*, ExtTreeNode* target,
                                 Control* source, DWORD* effect, int position) {
      drops_.push_back(Drop{Name(target), {}, source, position});
      *effect = DROPEFFECT_MOVE;
    };
  }
  void TearDown() override { OleUninitialize(); }

  // A screen point at (x, y) of the view.
  POINTL At(int x, int y) {
    const POINT point = ScreenPoint(view_, x, y);
    return POINTL{point.x, point.y};
  }
  DWORD Over(int y) {
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, view_->DragOver(MK_LBUTTON, At(50, y), &effect));
    return effect;
  }
  DWORD DropAt(IDataObject* data, int y) {
    DWORD effect = DROPEFFECT_NONE;
    EXPECT_EQ(S_OK, view_->Drop(data, 0, At(50, y), &effect));
    return effect;
  }

  DefaultExtTreeNodeFactory factory_;
  ExtTreeView* view_ = nullptr;
  std::vector<Drop> drops_;
};

TEST_F(TreeDropTest, ADragPointsAboveOrBelowTheRowUnderIt) {
  std::vector<ExtTreeNode*> roots = AppendRows(view_, nullptr, 3);
  AppendRows(view_, roots[2], 2);
  // Only the files, not the "CONTROL" entry every drag of ours carries.
  view_->drop_control = nullptr;
  OleDataObject files;
  files.files() = {L"/music/a.mp3"};
  DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, view_->DragEnter(&files, MK_LBUTTON, At(50, 4), &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_COPY}, effect);

  Over(kDragRow + 3);
  EXPECT_EQ("r1", Name(view_->last_hit_node()));
  EXPECT_EQ(ExtTreeView::kDropAbove, view_->drop_position());
  Over(kDragRow + 14);
  EXPECT_EQ(ExtTreeView::kDropBelow, view_->drop_position());
  // Resting on a closed folder opens it; below the last row the last row
  // is the target.
  Over(2 * kDragRow + 3);
  EXPECT_TRUE(roots[2]->expanded());
  Over(170);
  EXPECT_EQ("r2.1", Name(view_->last_hit_node()));
  EXPECT_EQ(ExtTreeView::kDropBelow, view_->drop_position());
  EXPECT_EQ(DWORD{DROPEFFECT_COPY}, DropAt(&files, 170));
  ASSERT_EQ(1u, drops_.size());
  EXPECT_EQ("r2.1", drops_[0].target);
  EXPECT_EQ((std::vector<std::wstring>{L"/music/a.mp3"}), drops_[0].items);
  EXPECT_EQ(ExtTreeView::kDropBelow, drops_[0].position);
  EXPECT_EQ(ExtTreeView::kDropNone, view_->drop_position());

  // Near the bottom edge of a long list the view scrolls, and says so.
  AppendRows(view_, nullptr, 50);
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_SCROLL},
            Over(178));
  EXPECT_GT(view_->scroll_offset(), 0);
  EXPECT_EQ(S_OK, view_->DragLeave());
  EXPECT_EQ(nullptr, view_->last_hit_node());

  // A refusing owner: the drop hands nothing over.
  view_->SetDragOverHandler([](ExtTreeView*, ExtTreeNode*, int, int,
                               bool* accept) { *accept = false; });
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, Over(20));
  DropAt(&files, 20);
  EXPECT_EQ(1u, drops_.size());

  // Without drag and drop the view takes no part.
  view_->set_drag_drop_enabled(false);
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(E_INVALIDARG, view_->DragOver(MK_LBUTTON, At(50, 4), &effect));
  EXPECT_EQ(E_INVALIDARG, view_->Drop(&files, 0, At(50, 4), &effect));
}

TEST_F(TreeDropTest, EachKindOfDropReachesItsHandlerOnce) {
  AppendRows(view_, nullptr, 3);
  // Rows of this process: the dragged control comes along.
  OleDataObject rows;
  rows.set_dragged_control(view_);
  rows.files() = {L"/music/a.mp3"};
  Over(4);
  EXPECT_EQ(DWORD{DROPEFFECT_MOVE}, DropAt(&rows, 4));
  ASSERT_EQ(1u, drops_.size());
  EXPECT_EQ(view_, drops_[0].source);
  EXPECT_EQ("r0", drops_[0].target);
  EXPECT_EQ(ExtTreeView::kDropAbove, drops_[0].position);

  // Another instance's rows: nothing at all, not even their files.
  OleDataObject foreign;
  foreign.files() = {L"/music/b.mp3"};
  Put(&foreign, OleDataObject::ControlFormat(),
      std::string(8, '\x11') + Le32(GetCurrentProcessId() + 1));
  DropAt(&foreign, 4);
  EXPECT_EQ(1u, drops_.size());

  // A "CONTROL" block too short to read is passed over for the files.
  OleDataObject short_block;
  short_block.files() = {L"/music/c.mp3"};
  Put(&short_block, OleDataObject::ControlFormat(), std::string(8, '\0'));
  DropAt(&short_block, 4);
  ASSERT_EQ(2u, drops_.size());
  EXPECT_EQ((std::vector<std::wstring>{L"/music/c.mp3"}), drops_[1].items);

  // Narrow names and URLs are code page 936; wide URLs UTF-16LE; neither
  // needs its terminator.
  struct Case {
    UINT format;
    std::string bytes;
    std::vector<std::wstring> items;
  } const cases[] = {
      {CF_HDROP,
       NarrowDropFiles({"/m/\xd2\xf4\xc0\xd6.mp3", "/m/b.ogg"}),
       {L"/m/\u97f3\u4e50.mp3", L"/m/b.ogg"}},
      {ExtTreeNode::UrlFormat(), "http://q/\xd2\xf4", {L"http://q/\u97f3"}},
      {ExtTreeNode::UrlFormatW(),
       std::string("h\0t\0t\0p\0:\0x", 11),
       {L"http:"}},
      {ExtTreeNode::UrlFormatW(), std::string("a\0\0\0b\0", 6), {L"a"}},
  };
  for (const Case& test : cases) {
    drops_.clear();
    OleDataObject data;
    Put(&data, test.format, test.bytes);
    view_->drop_control = nullptr;
    DropAt(&data, 4);
    ASSERT_EQ(1u, drops_.size()) << test.format;
    EXPECT_EQ(test.items, drops_[0].items) << test.format;
  }

  // Without a handler for data, files are the control's own business: it
  // refuses them and the drop hands them to nobody.
  view_->SetDropDataHandler(nullptr);
  drops_.clear();
  OleDataObject files;
  files.files() = {L"/music/d.mp3"};
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(S_OK, view_->DragEnter(&files, MK_LBUTTON, At(50, 4), &effect));
  EXPECT_EQ(DWORD{DROPEFFECT_NONE}, effect);
  DropAt(&files, 4);
  EXPECT_TRUE(drops_.empty());
}

// Rows of this process can come in and be let go with no move between (one
// quick move, or moves the display merged): the entry answers for its point
// as a move would, since a drag loop drops only where the target last said
// it may.
TEST_F(TreeDropTest, RowsDroppedWhereTheyEnterAreTakenIfTheOwnerAccepts) {
  AppendRows(view_, nullptr, 3);
  for (const bool accept : {true, false}) {
    drops_.clear();
    view_->SetDragOverHandler([accept](ExtTreeView*, ExtTreeNode*, int, int,
                                       bool* accepted) { *accepted = accept; });
    OleDataObject rows;
    rows.set_dragged_control(view_);
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, view_->DragEnter(&rows, MK_LBUTTON, At(50, kDragRow + 4),
                                     &effect));
    EXPECT_EQ(accept ? DWORD{DROPEFFECT_MOVE | DROPEFFECT_COPY}
                     : DWORD{DROPEFFECT_NONE},
              effect)
        << accept;
    DropAt(&rows, kDragRow + 4);
    ASSERT_EQ(accept ? 1u : 0u, drops_.size()) << accept;
    if (accept)
      EXPECT_EQ("r1", drops_[0].target);
    view_->DragLeave();
  }
}

TEST(DropDataReaderTest, ReadsStayInsideTheirMedia) {
  uint64_t control = 0;
  DWORD process = 0;
  HGLOBAL block = Block(std::string(11, '\x01'));
  EXPECT_FALSE(ReadControlBlock(block, &control, &process));
  GlobalFree(block);
  block = Block(std::string("\x01\x02\0\0\0\0\0\0", 8) + Le32(77));
  EXPECT_TRUE(ReadControlBlock(block, &control, &process));
  EXPECT_EQ(0x201u, control);
  EXPECT_EQ(77u, process);
  GlobalFree(block);

  // A names offset past the block's end, and a name without its end.
  for (const std::string& bytes : {Le32(4000) + std::string(16, '\0') + "abc",
                                   Le32(20) + std::string(16, '\0')}) {
    block = Block(bytes);
    EXPECT_TRUE(ReadDroppedFiles(block).empty());
    GlobalFree(block);
  }
  block = Block(std::string("x\0y", 3));
  EXPECT_EQ(L"x", ReadDroppedUrl(block, true));
  EXPECT_EQ(L"x", ReadDroppedUrl(block, false));
  GlobalFree(block);
  EXPECT_EQ(L"", ReadDroppedUrl(nullptr, true));
}

}  // namespace
}  // namespace velk_ui
