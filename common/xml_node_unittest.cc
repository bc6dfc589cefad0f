/*
 * Feeds literal texts and small files to the reader and checks the tree, the parse code and how
 * long nodes live. The string tests cover content, recovery, entities, the wanted name and the
 * depth limit; the file tests write exact bytes to a temporary folder and go through ParseFile, so
 * they cover the choice of encoding too.
 */
#include "common/xml_node.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// Gives the empty node and the unnamed root a printable name, so that comparisons never meet a
// null pointer. IsEmpty is needed to tell these two apart.
std::wstring Name(const XmlNode& node) {
  return node.GetName() ? node.GetName() : L"(null)";
}

TEST(XmlNodeTest, ElementsAttributesAndTexts) {
  int error = -1;
  // The four attributes are one of each form: bare value, single quotes, no "=", and double quotes
  // around entities.
  XmlNode a = XmlNode::ParseString(
      L"<a x=1 y='2' z w=\"&lt;&amp;&#x4E2D;\">\n  hi &amp; bye "
      L"<b/><c k=v>in</c>tail</a>",
      nullptr, &error);
  EXPECT_EQ(kXmlOk, error);
  ASSERT_FALSE(a.IsEmpty());
  EXPECT_EQ(L"a", Name(a));
  ASSERT_EQ(4, a.AttributeCount());
  EXPECT_STREQ(L"1", a.GetAttribute(L"X"));
  EXPECT_STREQ(L"2", a.GetAttribute(L"y"));
  EXPECT_EQ(nullptr, a.GetAttribute(L"z"));
  EXPECT_STREQ(L"z", a.GetAttributeName(2));
  EXPECT_STREQ(L"<&\u4E2D", a.GetAttribute(L"w"));
  EXPECT_EQ(nullptr, a.GetAttribute(L"missing"));

  // Child elements split the text while entities do not. The blank text between <b/> and <c> would
  // make a third entry if there were any; the line break before "hi" is trimmed.
  ASSERT_EQ(2, a.TextCount());
  EXPECT_EQ(L"hi & bye", a.GetText(0));
  EXPECT_EQ(L"tail", a.GetText(1));
  ASSERT_EQ(2, a.ChildCount());
  EXPECT_EQ(L"b", Name(a.GetChildNodeAt(0)));
  XmlNode c = a.GetChildNode(L"C");
  EXPECT_STREQ(L"v", c.GetAttribute(L"k"));
  EXPECT_EQ(L"in", c.GetText(0));
  EXPECT_TRUE(a.GetChildNodeAt(2).IsEmpty());
  EXPECT_TRUE(a.GetChildNode(L"nope").IsEmpty());
}

TEST(XmlNodeTest, ParseResults) {
  struct {
    const wchar_t* text;
    int error;
    const wchar_t* name;  // Null: the empty node.
  } const kCases[] = {
      {L"<a><b></a>", kXmlMissingEndTag, L"a"},
      {L"<a><b>", kXmlMissingEndTag, L"a"},
      {L"just text", kXmlNoElement, L"(null)"},
      {L"<a></b>", kXmlUnmatchedEndTag, nullptr},
      {L"</a>", kXmlUnmatchedEndTag, nullptr},
      {L"<a>< b></a>", kXmlMissingEndTag, L"a"},  // b is closed by a.
      {L"<>", kXmlMissingElementName, nullptr},
      {L"<a></a x>", kXmlBadEndTag, nullptr},
      {L"<a><!-- open", kXmlUnclosedClearItem, nullptr},
      {L"<a = x></a>", kXmlBadStartTag, nullptr},
      {L"<a>&#6x;</a>", kXmlBadCharacterReference, nullptr},
      {L"<a>&#65</a>", kXmlBadCharacterReference, nullptr},
      {L"<a v='&#xFFFFFFFFF;'/>", kXmlBadCharacterReference, nullptr},
  };
  for (const auto& c : kCases) {
    // -1 is no parse code, so a call that never sets |error| fails the comparison.
    int error = -1;
    XmlNode node = XmlNode::ParseString(c.text, nullptr, &error);
    EXPECT_EQ(c.error, error) << c.text;
    if (c.name)
      EXPECT_EQ(c.name, Name(node)) << c.text;
    else
      EXPECT_TRUE(node.IsEmpty()) << c.text;
  }
  EXPECT_TRUE(XmlNode::ParseString(nullptr, nullptr).IsEmpty());
}

TEST(XmlNodeTest, MismatchedEndTagClosesInnerElements) {
  XmlNode a = XmlNode::ParseString(L"<a><b><c></A><d/>", nullptr);
  // "</A>" closes c, b and a; d then sits beside a under the root.
  EXPECT_EQ(L"(null)", Name(a));
  // The root itself is returned because it holds two elements; a lone one would have taken its
  // place.
  ASSERT_EQ(2, a.ChildCount());
  XmlNode first = a.GetChildNodeAt(0);
  EXPECT_EQ(L"b", Name(first.GetChildNodeAt(0)));
  EXPECT_EQ(L"c", Name(first.GetChildNodeAt(0).GetChildNodeAt(0)));
  EXPECT_EQ(L"d", Name(a.GetChildNodeAt(1)));
}

TEST(XmlNodeTest, EntitiesCommentsAndClearItems) {
  XmlNode a = XmlNode::ParseString(L"<a>x<!-- c -->y</a>", nullptr);
  // The comment between two texts vanishes and the texts become one, so no clear item is left
  // either.
  ASSERT_EQ(1, a.TextCount());
  EXPECT_EQ(L"xy", a.GetText(0));
  EXPECT_EQ(0, a.ClearItemCount());

  // "&AMP;" matches without regard to case, "&foo;" is unknown and stays as written, and 128512 is
  // 0x1F600, held in a single wide character.
  a = XmlNode::ParseString(L"<a>&#65;&AMP;&foo;&#128512;</a>", nullptr);
  EXPECT_EQ(L"A&&foo;\U0001F600", a.GetText(0));

  a = XmlNode::ParseString(
      L"<!DOCTYPE a [ <!ENTITY e \"x\"> ]><a><![CDATA[<raw & kept>]]>"
      L"<!-- note --></a>",
      nullptr);
  // The DOCTYPE beside the element keeps the root from being replaced by <a>, which is therefore
  // child 0 below.
  EXPECT_EQ(1, a.ClearItemCount());  // The DOCTYPE belongs to the root.
  XmlClearKind kind;
  EXPECT_EQ(L"<raw & kept>", a.GetChildNodeAt(0).GetClearItem(0, &kind));
  EXPECT_EQ(kXmlCData, kind);
  // With no text around it, this comment stays an item of its own.
  EXPECT_EQ(L" note ", a.GetChildNodeAt(0).GetClearItem(1, &kind));
  EXPECT_EQ(kXmlComment, kind);
}

TEST(XmlNodeTest, WantedNameBelowDeclaration) {
  // The declaration takes the elements after it as children, so the wanted element is found one
  // level below the parsed one.
  XmlNode root = XmlNode::ParseString(
      L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      L"<SkinRoot name=\"x\"><Window/></SkinRoot>",
      L"skinroot");
  EXPECT_EQ(L"SkinRoot", Name(root));
  EXPECT_STREQ(L"x", root.GetAttribute(L"name"));
  EXPECT_EQ(1, root.ChildCount());

  XmlNode declaration =
      XmlNode::ParseString(L"<?xml version=\"1.0\"?><SkinRoot/>", nullptr);
  EXPECT_TRUE(declaration.IsDeclaration());
  EXPECT_STREQ(L"1.0", declaration.GetAttribute(L"version"));
  // The '?' before the final '>' is read as a name, then stripped to nothing, and must not count
  // as a second attribute.
  EXPECT_EQ(1, declaration.AttributeCount());

  EXPECT_TRUE(XmlNode::ParseString(L"<Other/>", L"SkinRoot").IsEmpty());
}

TEST(XmlNodeTest, DeepNestingFailsInsteadOfOverflowing) {
  std::wstring deep;
  for (int i = 0; i < 100000; ++i)
    deep += L"<a>";
  int error = -1;
  EXPECT_TRUE(XmlNode::ParseString(deep.c_str(), nullptr, &error).IsEmpty());
  EXPECT_EQ(kXmlTooDeep, error);

  // Exactly kMaxDepth open elements still parse. Their end tags are missing, which is only a
  // warning, so the node is not empty.
  std::wstring fits;
  for (int i = 0; i < XmlNode::kMaxDepth; ++i)
    fits += L"<a>";
  EXPECT_FALSE(XmlNode::ParseString(fits.c_str(), nullptr).IsEmpty());
}

TEST(XmlNodeTest, ChildOutlivesItsTree) {
  XmlNode child;
  {
    XmlNode tree = XmlNode::ParseString(L"<a><b k='v'><c/></b></a>", nullptr);
    // |child| takes a reference of its own here, so <b> and the <c> below it remain when |tree|
    // goes and <a> is deleted.
    child = tree.GetChildNode(L"b");
  }
  EXPECT_STREQ(L"v", child.GetAttribute(L"k"));
  EXPECT_EQ(L"c", Name(child.GetChildNodeAt(0)));
  XmlNode copy = child;
  // |copy| still counts for the record, so emptying |child| must not delete it.
  child.Release();
  EXPECT_TRUE(child.IsEmpty());
  EXPECT_EQ(1, copy.ChildCount());
}

class XmlFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  XmlNode ParseBytes(const std::string& bytes) {
    test_support::WriteFileBytes(path_, bytes);
    return XmlNode::ParseFile(std::wstring(path_.begin(), path_.end()));
  }

  test_support::TempFolder folder_;
  // Initialised from |folder_|, so it has to be declared after it.
  const std::string path_ = folder_.Path("SkinResDef.xml");
};

// Puts the zero byte after each character for little-endian and before it for big-endian: '<'
// becomes 3C 00 or 00 3C. This holds for ASCII input only.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string out;
  for (char c : ascii) {
    out.push_back(big_endian ? '\0' : c);
    out.push_back(big_endian ? c : '\0');
  }
  return out;
}

TEST_F(XmlFileTest, Encodings) {
  const std::string doc = "<?xml version=\"1.0\"?><SkinRoot v=\"";
  const std::string end = "\"/>";
  // U+4E2D in each encoding.
  struct {
    const char* label;
    std::string bytes;
  } const kCases[] = {
      {"utf-8 with bom", "\xEF\xBB\xBF" + doc + "\xE4\xB8\xAD" + end},
      {"utf-8 without bom", doc + "\xE4\xB8\xAD" + end},
      {"utf-16le with bom", "\xFF\xFE" + Utf16(doc, false) +
                                std::string("\x2D\x4E", 2) + Utf16(end, false)},
      {"utf-16le without bom",
       Utf16(doc, false) + std::string("\x2D\x4E", 2) + Utf16(end, false)},
      {"utf-16be with bom", "\xFE\xFF" + Utf16(doc, true) +
                                std::string("\x4E\x2D", 2) + Utf16(end, true)},
  };
  // In the unmarked UTF-16 case, U+4E2D is the only unit with a high byte that isn't zero, so the
  // guess still sees mostly ASCII.
  for (const auto& c : kCases) {
    XmlNode root = ParseBytes(c.bytes);
    EXPECT_EQ(L"SkinRoot", Name(root)) << c.label;
    EXPECT_STREQ(L"\u4E2D", root.GetAttribute(L"v")) << c.label;
  }
}

TEST_F(XmlFileTest, MissingEmptyAndMalformedFiles) {
  EXPECT_TRUE(XmlNode::ParseFile(L"/nonexistent/SkinResDef.xml").IsEmpty());
  EXPECT_TRUE(ParseBytes("").IsEmpty());
  // The inner '<' is followed by "</" and not by a name, which is an error and not something the
  // reader recovers from.
  EXPECT_TRUE(ParseBytes("<SkinRoot><</SkinRoot>").IsEmpty());
}

}  // namespace
