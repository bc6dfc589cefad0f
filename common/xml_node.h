// A small, forgiving XML reader: turns wide text into a tree of
// reference-counted nodes. It accepts attributes, the predefined entities and
// numeric character references, CDATA, comments, DOCTYPE and "<?...?>"
// declarations, and recovers from a missing or mismatched end tag. It does
// not validate and does not write XML.

#ifndef COMMON_XML_NODE_H_
#define COMMON_XML_NODE_H_

#include <stddef.h>

#include <string>

struct XmlNodeData;

// Parse outcomes. Codes 1 and 2 are warnings that keep the result; the
// others give the empty node.
enum XmlParseError {
  kXmlOk = 0,
  kXmlMissingEndTag = 1,
  kXmlNoElement = 2,
  kXmlMissingElementName = 4,
  kXmlBadEndTag = 5,
  kXmlUnmatchedEndTag = 6,
  kXmlUnclosedClearItem = 7,
  kXmlBadStartTag = 8,
  kXmlBadCharacterReference = 12,
  // Nesting deeper than the reader accepts (protects the stack against
  // hostile replies).
  kXmlTooDeep = 13,
};

// The openers of the items kept raw ("clear items").
enum XmlClearKind {
  kXmlCData = 0,
  kXmlDoctype = 1,
  kXmlComment = 2,
  kXmlPre = 3,
};

class XmlNode {
 public:
  // Elements nested deeper than this make the parse fail.
  static const int kMaxDepth = 256;

  // The empty node.
  XmlNode();
  XmlNode(const XmlNode& other);
  XmlNode& operator=(const XmlNode& other);
  ~XmlNode();

  // Parses |text|. When |wanted_name| is given (non-empty) and the parsed
  // element has another name, its first child element of that name is
  // returned. The empty node on error; |error| receives the parse code.
  static XmlNode ParseString(const wchar_t* text,
                             const wchar_t* wanted_name,
                             int* error = nullptr);
  // Reads the file (UTF-16 with or without byte-order mark, UTF-16BE with
  // one, UTF-8 with or without one) and parses it for "SkinRoot".
  static XmlNode ParseFile(const std::wstring& path, int* error = nullptr);

  bool IsEmpty() const { return data_ == nullptr; }
  // Null for the empty node and the unnamed document root.
  const wchar_t* GetName() const;
  bool IsDeclaration() const;

  int ChildCount() const;
  XmlNode GetChildNodeAt(int index) const;
  // First child element of that name, compared without regard to case.
  XmlNode GetChildNode(const wchar_t* name) const;

  int AttributeCount() const;
  const wchar_t* GetAttributeName(int index) const;
  // Null when the attribute was written without "=".
  const wchar_t* GetAttributeValue(int index) const;
  // Value of the first attribute of that name (case-insensitive); null when
  // there is none or it has no value.
  const wchar_t* GetAttribute(const wchar_t* name) const;

  // Texts, trimmed and decoded, in document order.
  int TextCount() const;
  std::wstring GetText(int index) const;

  // Raw CDATA, DOCTYPE, comment and PRE contents.
  int ClearItemCount() const;
  std::wstring GetClearItem(int index, XmlClearKind* kind = nullptr) const;

  // Drops this handle's reference; the handle becomes the empty node.
  void Release();

 private:
  friend class XmlParser;

  explicit XmlNode(XmlNodeData* data);  // Takes over one reference.

  static void DeleteNodeContent(XmlNodeData* data);
  static void DetachFromParent(XmlNodeData* data);

  XmlNodeData* data_;
};

#endif  // COMMON_XML_NODE_H_
