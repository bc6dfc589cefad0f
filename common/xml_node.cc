/*
 * Implements the counted handles through which a parsed tree is read, and the loading of files for
 * the parser. Each handle holds one reference to its record, and a parent's child list is made of
 * handles, so a tree lives from the top down; the link back up is a bare pointer that is cleared
 * when the parent goes. The counts are plain integers, so handles to one tree may not be copied or
 * dropped on several threads at once. ParseFile turns bytes into wide text and passes it to
 * ParseString, which runs an XmlParser.
 */
#include "common/xml_node.h"

#include <cstdio>
#include <cwctype>
#include <utility>

#include "base/utf_string_conversions.h"
#include "common/xml_node_data.h"
#include "common/xml_parser.h"

namespace {

// ASCII is folded by hand, so markup names compare alike in every locale; only the other
// characters depend on towlower.
wchar_t FoldCase(wchar_t c) {
  if (c >= L'A' && c <= L'Z')
    return c + (L'a' - L'A');
  if (c < 0x80)
    return c;
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// A file that starts with UTF-16 markup: most code units have a zero high
// byte and none is zero as a whole.
bool LooksLikeUtf16LE(const std::string& bytes) {
  size_t units = bytes.size() / 2;
  if (units == 0 || bytes.size() % 2 != 0)
    return false;
  size_t ascii_units = 0;
  for (size_t i = 0; i < units; ++i) {
    char low = bytes[i * 2];
    char high = bytes[i * 2 + 1];
    if (low == 0 && high == 0)
      return false;
    if (high == 0)
      ++ascii_units;
  }
  // A quarter of the units is enough, which leaves room for a file that is mostly non-ASCII text:
  // of 40 units, 10 with a zero high byte pass (40 >= 40) and 9 do not (36 < 40).
  return ascii_units * 4 >= units;
}

// Starts at |offset| to skip a byte-order mark and drops an odd last byte. The units are collected
// first and converted together, so that the two halves of a surrogate pair reach the conversion
// side by side.
std::wstring DecodeUtf16(const std::string& bytes,
                         size_t offset,
                         bool big_endian) {
  std::u16string units;
  units.reserve((bytes.size() - offset) / 2);
  for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
    uint8_t first = static_cast<uint8_t>(bytes[i]);
    uint8_t second = static_cast<uint8_t>(bytes[i + 1]);
    units.push_back(big_endian ? static_cast<char16_t>(first << 8 | second)
                               : static_cast<char16_t>(second << 8 | first));
  }
  return UTF16StringToWide(units);
}

}  // namespace

// |a| is bounded by its length and |b| by its NUL, so |a| may point into a longer text. The test
// for *b == 0 stops the walk when |b| is the shorter one, and the last line rejects a |b| that
// goes on, as with "ab" and "abc".
bool XmlNamesEqual(const wchar_t* a, size_t a_length, const wchar_t* b) {
  for (size_t i = 0; i < a_length; ++i, ++b) {
    if (*b == 0 || FoldCase(a[i]) != FoldCase(*b))
      return false;
  }
  return *b == 0;
}

XmlNode::XmlNode() : data_(nullptr) {}

XmlNode::XmlNode(XmlNodeData* data) : data_(data) {}

XmlNode::XmlNode(const XmlNode& other) : data_(other.data_) {
  if (data_)
    ++data_->ref_count;
}

XmlNode& XmlNode::operator=(const XmlNode& other) {
  if (other.data_)
    ++other.data_->ref_count;
  Release();
  data_ = other.data_;
  return *this;
}

XmlNode::~XmlNode() {
  Release();
}

// The handle is emptied before the record can be deleted, so a second call, such as the one from
// the destructor, finds null and does nothing.
void XmlNode::Release() {
  XmlNodeData* data = data_;
  data_ = nullptr;
  if (data && --data->ref_count == 0)
    DeleteNodeContent(data);
}

// static
void XmlNode::DeleteNodeContent(XmlNodeData* data) {
  DetachFromParent(data);
  // Children that are still held elsewhere outlive this node; they must not
  // point back at it.
  for (XmlNode& child : data->children)
    child.data_->parent = nullptr;
  // Destroying the list drops one reference per child, and a child held nowhere else is deleted in
  // turn, as deep as the tree goes. With the parent links cleared above, none of them searches the
  // list that is being destroyed.
  delete data;
}

// static
void XmlNode::DetachFromParent(XmlNodeData* data) {
  XmlNodeData* parent = data->parent;
  if (!parent)
    return;
  data->parent = nullptr;
  for (size_t i = 0; i < parent->children.size(); ++i) {
    if (parent->children[i].data_ != data)
      continue;
    // The order entries store child indexes, so removing a child means erasing its entry and
    // renumbering the later ones. Of three children with the entries 0, 4 and 8, detaching the
    // middle one erases 4 and turns 8 into 4.
    uint32_t entry = static_cast<uint32_t>(i) << 2 | kXmlOrderChild;
    std::vector<uint32_t>& order = parent->order;
    for (size_t j = 0; j < order.size();) {
      if (order[j] == entry) {
        order.erase(order.begin() + j);
        // The next entry has moved into place |j|, so |j| must not advance.
        continue;
      }
      // Later children move down by one.
      if ((order[j] & 3) == kXmlOrderChild && (order[j] >> 2) > i)
        order[j] -= 1 << 2;
      ++j;
    }
    // Drops the parent's reference; the caller holds its own.
    parent->children.erase(parent->children.begin() + i);
    return;
  }
}

// static
XmlNode XmlNode::ParseString(const wchar_t* text,
                             const wchar_t* wanted_name,
                             int* error) {
  XmlParser parser(text);
  XmlNode result = parser.Parse(wanted_name);
  if (error)
    *error = parser.error();
  return result;
}

// static
XmlNode XmlNode::ParseFile(const std::wstring& path, int* error) {
  // A file that can't be opened or is empty leaves this code at kXmlOk with the empty node, so
  // callers have to test IsEmpty as well.
  if (error)
    *error = kXmlOk;
  std::FILE* file = std::fopen(WideToUTF8(path).c_str(), "rb");
  if (!file)
    return XmlNode();
  std::string bytes;
  char buffer[16384];
  size_t read;
  while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.append(buffer, read);
  std::fclose(file);
  if (bytes.empty())
    return XmlNode();

  std::wstring text;
  auto starts_with = [&bytes](const char* prefix, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix) == 0;
  };
  // The marks are tested before the guess: a marked UTF-16LE file can pass LooksLikeUtf16LE too,
  // and would then be decoded from offset 0 with the mark left in the text.
  if (starts_with("\xFF\xFE", 2)) {
    text = DecodeUtf16(bytes, 2, false);
  } else if (starts_with("\xEF\xBB\xBF", 3)) {
    text = UTF8ToWide(base::StringPiece(bytes.data() + 3, bytes.size() - 3));
  } else if (starts_with("\xFE\xFF", 2)) {
    text = DecodeUtf16(bytes, 2, true);
  } else if (LooksLikeUtf16LE(bytes)) {
    text = DecodeUtf16(bytes, 0, false);
  } else {
    // Without a byte-order mark, 8-bit files are UTF-8 (ASCII included).
    text = UTF8ToWide(bytes);
  }
  return ParseString(text.c_str(), L"SkinRoot", error);
}

// Like the attribute getters, returns a pointer into the record, good only while some handle keeps
// that record alive.
const wchar_t* XmlNode::GetName() const {
  return data_ && data_->name ? data_->name->c_str() : nullptr;
}

bool XmlNode::IsDeclaration() const {
  return data_ && data_->declaration;
}

int XmlNode::ChildCount() const {
  return data_ ? static_cast<int>(data_->children.size()) : 0;
}

XmlNode XmlNode::GetChildNodeAt(int index) const {
  // The count is 0 for the empty node, so this test also guards the use of |data_| below; the
  // other indexed getters rely on the same.
  if (index < 0 || index >= ChildCount())
    return XmlNode();
  return data_->children[index];
}

XmlNode XmlNode::GetChildNode(const wchar_t* name) const {
  if (!data_ || !name)
    return XmlNode();
  for (const XmlNode& child : data_->children) {
    const std::optional<std::wstring>& child_name = child.data_->name;
    if (child_name &&
        XmlNamesEqual(child_name->c_str(), child_name->size(), name))
      return child;
  }
  return XmlNode();
}

int XmlNode::AttributeCount() const {
  return data_ ? static_cast<int>(data_->attributes.size()) : 0;
}

const wchar_t* XmlNode::GetAttributeName(int index) const {
  if (index < 0 || index >= AttributeCount())
    return nullptr;
  return data_->attributes[index].name.c_str();
}

const wchar_t* XmlNode::GetAttributeValue(int index) const {
  if (index < 0 || index >= AttributeCount())
    return nullptr;
  const std::optional<std::wstring>& value = data_->attributes[index].value;
  // Null means a bad index or an attribute without a value; GetAttributeName tells the two apart.
  return value ? value->c_str() : nullptr;
}

const wchar_t* XmlNode::GetAttribute(const wchar_t* name) const {
  if (!data_ || !name)
    return nullptr;
  // The first attribute of the name settles the answer, even without a value: a later duplicate is
  // not looked at.
  for (const XmlAttribute& attribute : data_->attributes) {
    if (XmlNamesEqual(attribute.name.c_str(), attribute.name.size(), name))
      return attribute.value ? attribute.value->c_str() : nullptr;
  }
  return nullptr;
}

int XmlNode::TextCount() const {
  return data_ ? static_cast<int>(data_->texts.size()) : 0;
}

std::wstring XmlNode::GetText(int index) const {
  if (index < 0 || index >= TextCount())
    return std::wstring();
  return data_->texts[index];
}

int XmlNode::ClearItemCount() const {
  return data_ ? static_cast<int>(data_->clear_items.size()) : 0;
}

std::wstring XmlNode::GetClearItem(int index, XmlClearKind* kind) const {
  if (index < 0 || index >= ClearItemCount())
    return std::wstring();
  // |kind| is left untouched when the index is out of range.
  if (kind)
    *kind = data_->clear_items[index].kind;
  return data_->clear_items[index].value;
}
