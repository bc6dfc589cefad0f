/*
 * Checks the skin attribute reads through small XML texts turned into sets. The first test runs
 * tables of texts against the values or errors expected for each kind, the second covers how the
 * first read fixes an attribute's kind, and the third covers name matching, duplicates and
 * children. Since reads change an attribute, cases that need an unread one build a new set.
 */
#include "ui_framework/core/skin/skin_attribute_set.h"

#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "common/xml_node.h"
#include "gtest/gtest.h"

namespace velk_ui {
namespace {

// The set copies what it needs from the XML, so it may outlive the local root node.
std::unique_ptr<SkinAttributeSet> Parse(const wchar_t* xml) {
  XmlNode root = XmlNode::ParseString(xml, L"SkinRoot");
  EXPECT_FALSE(root.IsEmpty()) << xml;
  return std::make_unique<SkinAttributeSet>(root, true);
}

// The value is pasted into the XML unescaped, so it must hold no quotes, ampersands or angle
// brackets.
std::unique_ptr<SkinAttributeSet> WithValue(const std::wstring& value) {
  return Parse((L"<SkinRoot V=\"" + value + L"\"/>").c_str());
}

TEST(SkinAttributeSetTest, ReadsTheValueSyntaxes) {
  // In "  7px" blanks are skipped and reading stops at the p; 0x100000000 is one past 32 bits and
  // gives the largest value.
  struct IntCase {
    const wchar_t* text;
    uint32_t value;
  } ints[] = {
      {L"12", 12},   {L"0xFF3A7BD5", 0xFF3A7BD5},  {L"0X80000000", 0x80000000},
      {L"010", 8},  // octal
      {L"  7px", 7}, {L"-1", 0xFFFFFFFF},          {L"none", 0},
      {L"", 0},      {L"0x100000000", 0xFFFFFFFF},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.text);
    // Two sets are needed, because a value read as an int refuses to be read as a colour. "V" and
    // "v" must find the same attribute.
    EXPECT_EQ(c.value, *WithValue(c.text)->GetInt("V"));
    EXPECT_EQ(c.value, *WithValue(c.text)->GetColor("v"));
  }

  // The cases cover leading, doubled and trailing commas, a fifth field that is ignored, and
  // fields that are only partly or not at all numeric.
  struct RectCase {
    const wchar_t* text;
    std::vector<int32_t> value;  // empty: attribute error
  } rects[] = {
      {L"1,2,3,4", {1, 2, 3, 4}},
      {L",,5,6,7,8", {5, 6, 7, 8}},
      {L"1,,2,3,,4,", {1, 2, 3, 4}},
      {L"1,2,3,4,5", {1, 2, 3, 4}},
      {L" -1,+2,3x,y", {-1, 2, 3, 0}},
      {L"1,2,3", {}},
      {L"", {}},
  };
  for (const RectCase& c : rects) {
    SCOPED_TRACE(c.text);
    auto set = WithValue(c.text);
    if (c.value.empty()) {
      EXPECT_THROW(set->GetRect("V"), SkinAttributeError);
    } else {
      const int32_t* rect = set->GetRect("V");
      EXPECT_EQ(c.value, std::vector<int32_t>(rect, rect + 4));
    }
  }
  auto sized = WithValue(L"30,,40");
  const int32_t* size = sized->GetSize("V");
  EXPECT_EQ(30, size[0]);
  EXPECT_EQ(40, size[1]);
  EXPECT_THROW(WithValue(L"30")->GetSize("V"), SkinAttributeError);

  // The value is the sum of the anchor bits: left 1, right 4 and bottom 8 make 13. Text without
  // fields gives 0 and no error.
  struct AnchorCase {
    const wchar_t* text;
    int value;  // -1: attribute error
  } anchors[] = {
      {L"left,top", 3}, {L"LEFT,Right,bottom", 13}, {L"", 0},
      {L",", 0},        {L"left, top", -1},  // fields are not trimmed
      {L"middle", -1},
  };
  for (const AnchorCase& c : anchors) {
    SCOPED_TRACE(c.text);
    auto set = Parse(
        (L"<SkinRoot Anchors=\"" + std::wstring(c.text) + L"\"/>").c_str());
    if (c.value < 0)
      EXPECT_THROW(set->GetAnchors(), SkinAttributeError);
    else
      EXPECT_EQ(static_cast<uint32_t>(c.value), *set->GetAnchors());
  }
}

TEST(SkinAttributeSetTest, AValueKeepsTheKindOfItsFirstRead) {
  auto set = Parse(L"<SkinRoot A=\"1,2,3,4\" B=\"5\" C=\"6\" D=\"7\"/>");
  ASSERT_NE(nullptr, set->GetRect("A"));
  // The failed read must leave the stored rect as it was, which the next line checks.
  EXPECT_THROW(set->GetSize("A"), SkinAttributeError);
  EXPECT_NE(nullptr, set->GetRect("A"));  // still a rect

  // B is read as text before a kind was set, so the number is refused afterwards although "5"
  // would parse.
  EXPECT_STREQ(L"5", set->GetString("B"));
  EXPECT_THROW(set->GetInt("B"), SkinAttributeError);

  EXPECT_EQ(6u, *set->GetInt("C"));
  EXPECT_THROW(set->GetColor("C"), SkinAttributeError);
  EXPECT_STREQ(L"6", set->GetString("C"));  // text is always there

  // The error names itself in code page 936.
  try {
    set->GetColor("C");
    FAIL();
  } catch (const SkinAttributeError& error) {
    // Converting back from code page 936 shows that what() holds those bytes.
    EXPECT_EQ(L"Xml属性定义错误", MultiByte936ToWide(error.what()));
  }

  // Absent attributes give null, whatever the kind.
  EXPECT_EQ(nullptr, set->GetString("E"));
  EXPECT_EQ(nullptr, set->GetRect("E"));
  EXPECT_EQ(nullptr, set->GetAnchors());
}

TEST(SkinAttributeSetTest, NamesTagsAndChildren) {
  // XML names are case-sensitive, so one element may carry both spellings; the set folds them into
  // one entry.
  auto root = Parse(
      L"<SkinRoot MainColor=\"1\" maincolor=\"2\">"
      L"<Forms><Form NAME=\"主窗口\" name=\"Main\" Position=\"0,0,9,9\">"
      L"<Panel Name=\"Top\"/><Panel/><Panel Name=\"top\"/></Form></Forms>"
      L"</SkinRoot>");
  EXPECT_EQ("SkinRoot", root->tag_name());
  EXPECT_EQ(nullptr, root->element_name());
  EXPECT_EQ(2u, *root->GetInt("MAINCOLOR"));  // the later one wins

  SkinAttributeSet* forms = root->FindChildByTag("forms");
  ASSERT_NE(nullptr, forms);
  // The form has both NAME and name; "Main", the later one, is its element name.
  SkinAttributeSet* form = forms->FindChild("MAIN");
  ASSERT_NE(nullptr, form);
  EXPECT_EQ(nullptr, form->GetString("Name"));  // never a value
  EXPECT_EQ(3u, form->children().size());
  // "Top" and "top" both match, and the first in document order is returned.
  EXPECT_EQ(form->children()[0].get(), form->FindChild("TOP"));
  EXPECT_EQ(form->children()[1].get(), form->FindChild(nullptr));
  EXPECT_EQ(nullptr, form->FindChild("Bottom"));
  EXPECT_EQ(nullptr, form->children()[1]->FindChild("x"));

  // Chinese element names are held in code page 936.
  auto gbk = Parse(L"<SkinRoot><F Name=\"主窗口\"/></SkinRoot>");
  EXPECT_NE(nullptr, gbk->FindChild(WideToGbk(L"主窗口").c_str()));

  // Without the recursive flag there are no children.
  XmlNode node = XmlNode::ParseString(L"<SkinRoot><A/></SkinRoot>", nullptr);
  // The element does have a child, which the set must leave out.
  SkinAttributeSet flat(node, false);
  EXPECT_TRUE(flat.children().empty());
}

}  // namespace
}  // namespace velk_ui
