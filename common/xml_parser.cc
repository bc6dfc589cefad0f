/*
 * Builds the node tree by recursive descent in one forward pass over the text. NextToken moves
 * |pos_| over one token; ParseElement reads a start tag and then ParseContent, which calls
 * ParseElement for each child. False from these means that the whole parse unwinds, at an error or
 * simply at the end of the input, and |error_| tells which. An end tag that doesn't fit the
 * innermost element is kept in |end_tag_pending_| while the calls return, until an ancestor
 * matches it. Parse then picks the node to hand out.
 */
#include "common/xml_parser.h"

#include <cwchar>
#include <utility>

#include "common/xml_node_data.h"

namespace {

struct ClearOpener {
  const wchar_t* opener;
  const wchar_t* closer;
};

// Indexed by XmlClearKind; matched exactly, case included.
const ClearOpener kClearOpeners[] = {
    {L"<![CDATA[", L"]]>"},
    {L"<!DOCTYPE", L">"},
    {L"<!--", L"-->"},
    {L"<PRE>", L"</PRE>"},
};

bool IsWhitespaceChar(wchar_t c) {
  return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}

// True for direct children of the unnamed document root, and false for the root itself, which has
// no parent.
bool IsTopLevel(const XmlNodeData* node) {
  return node->parent && !node->parent->name;
}

// '?' doesn't end a text token, so in a declaration the '?' of "?>" sticks to what stands before
// it: <?xml v=1?> yields the value "1?", and after a quoted value a lone "?" is read as a name.
void DropTrailingQuestionMark(std::wstring* text) {
  if (!text->empty() && text->back() == L'?')
    text->pop_back();
}

// Named entities, matched without regard to case.
const struct {
  // Includes the '&' and the ';', so its length is also how far the decoder moves on.
  const wchar_t* name;
  wchar_t value;
} kEntities[] = {
    {L"&amp;", L'&'},  {L"&lt;", L'<'},    {L"&gt;", L'>'},
    {L"&quot;", L'"'}, {L"&apos;", L'\''},
};

}  // namespace

XmlParser::XmlParser(const wchar_t* text)
    : text_(text), length_(text ? std::wcslen(text) : 0) {}

XmlNode XmlParser::Parse(const wchar_t* wanted_name) {
  if (!text_)
    return XmlNode();
  XmlNode root(new XmlNodeData());
  // The result is ignored because reaching the end of the text gives false as well; |error_| is
  // what counts.
  ParseElement(root.data_, 0);

  XmlNodeData* root_data = root.data_;
  if (root_data->children.empty())
    SetWarning(kXmlNoElement);

  XmlNode result;
  // The root is replaced only when it holds a single element and nothing else, so that no text,
  // comment or DOCTYPE beside the element is lost.
  if (root_data->children.size() == 1 && root_data->texts.empty() &&
      root_data->clear_items.empty() && root_data->attributes.empty()) {
    result = root_data->children[0];
    // |result| holds its own reference, so the element survives when the root's list gives up its
    // entry.
    XmlNode::DetachFromParent(result.data_);
  } else {
    result = root;
  }
  root.Release();

  if (error_ != kXmlOk && error_ != kXmlMissingEndTag &&
      error_ != kXmlNoElement) {
    return XmlNode();
  }
  if (wanted_name && *wanted_name) {
    // The lookup goes one level down and no further. The unnamed root has no name to compare, so
    // its children are searched at once.
    const wchar_t* name = result.GetName();
    if (!name || !XmlNamesEqual(name, std::wcslen(name), wanted_name))
      result = result.GetChildNode(wanted_name);
  }
  return result;
}

// Replaces a warning, while SetWarning never replaces anything. In "<a><b></c>" the stray end tag
// first sets kXmlMissingEndTag, and kXmlUnmatchedEndTag takes over when it reaches the root.
void XmlParser::SetError(int code) {
  error_ = code;
}

void XmlParser::SetWarning(int code) {
  if (error_ == kXmlOk)
    error_ = code;
}

bool XmlParser::IsWhitespace(size_t pos) const {
  return pos < length_ && IsWhitespaceChar(text_[pos]);
}

// A '/' ends the token only when '>' follows, so the unquoted value in <x p=a/b/> is read as "a/b"
// and the tag still closes.
size_t XmlParser::TextTokenEnd(size_t from) const {
  size_t pos = from;
  while (pos < length_) {
    wchar_t c = text_[pos];
    if (IsWhitespaceChar(c) || c == L'<' || c == L'>' || c == L'=')
      break;
    if (c == L'/' && pos + 1 < length_ && text_[pos + 1] == L'>')
      break;
    ++pos;
  }
  return pos;
}

// Skips blanks and reads one token without knowing whether it stands in a tag or in content. In
// content, quotes, '=' and '>' thus come out as tokens too, and ParseContent treats them as text.
XmlParser::Token XmlParser::NextToken() {
  while (IsWhitespace(pos_))
    ++pos_;
  Token token{kEnd, pos_, pos_, -1};
  if (pos_ >= length_)
    return token;

  // These come before the test for '<', which they all start with; otherwise "<!--" would be taken
  // for a start tag.
  for (int kind = 0; kind < 4; ++kind) {
    const wchar_t* opener = kClearOpeners[kind].opener;
    size_t opener_length = std::wcslen(opener);
    if (std::wcsncmp(text_ + pos_, opener, opener_length) == 0) {
      token.type = kClear;
      token.clear_kind = kind;
      token.end = pos_ + opener_length;
      pos_ = token.end;
      return token;
    }
  }

  wchar_t c = text_[pos_];
  wchar_t next = pos_ + 1 < length_ ? text_[pos_ + 1] : 0;
  if (c == L'"' || c == L'\'') {
    size_t close = pos_ + 1;
    // The scan also stops at '<', so a quote that opens running text can't swallow markup: in
    // "'tis <b>it's</b>" it would otherwise run on to the apostrophe inside <b>.
    while (close < length_ && text_[close] != c && text_[close] != L'<')
      ++close;
    if (close < length_ && text_[close] == c) {
      token.type = kQuoted;
      token.end = close + 1;
      pos_ = token.end;
      return token;
    }
    // An unterminated quote is ordinary text.
  } else if (c == L'<') {
    token.type = next == L'/'   ? kEndTagStart
                 : next == L'?' ? kDeclarationStart
                                : kTagStart;
    token.end = pos_ + (token.type == kTagStart ? 1 : 2);
    pos_ = token.end;
    return token;
  } else if (c == L'>' || c == L'=') {
    token.type = c == L'>' ? kClose : kEquals;
    token.end = ++pos_;
    return token;
  } else if (c == L'/' && next == L'>') {
    token.type = kShortClose;
    pos_ += 2;
    token.end = pos_;
    return token;
  }

  token.type = kText;
  // A text token holds at least its first character (a lone quote or '/').
  token.end = TextTokenEnd(pos_ + 1);
  pos_ = token.end;
  return token;
}

// Only the document root has no name; it has no start tag either, so its content begins at once.
bool XmlParser::ParseElement(XmlNodeData* node, int depth) {
  if (!node->name)
    return ParseContent(node, depth);
  bool has_content = false;
  if (!ParseStartTag(node, &has_content))
    return false;
  return has_content ? ParseContent(node, depth) : true;
}

// Reads attributes up to the end of the tag. A name is stored only when the next token shows
// whether a value belongs to it: in <a z w=1> the "z" is added without a value once "w" turns up.
// |*has_content| stays false for "/>", after which no end tag is expected.
bool XmlParser::ParseStartTag(XmlNodeData* node, bool* has_content) {
  enum { kAwaitingName, kAwaitingEquals, kAwaitingValue } state = kAwaitingName;
  std::wstring name;
  while (true) {
    Token token = NextToken();
    switch (state) {
      case kAwaitingName:
        if (token.type == kText) {
          name.assign(text_ + token.start, token.end - token.start);
          state = kAwaitingEquals;
        } else if (token.type == kClose) {
          *has_content = true;
          return true;
        } else if (token.type == kShortClose) {
          return true;
        } else {
          // The end of the input arrives here as well: a tag that is cut off fails the parse,
          // while a missing end tag only warns.
          SetError(kXmlBadStartTag);
          return false;
        }
        break;

      case kAwaitingEquals:
        if (token.type == kText) {
          node->attributes.push_back({name, std::nullopt});
          name.assign(text_ + token.start, token.end - token.start);
        } else if (token.type == kClose || token.type == kShortClose) {
          if (node->declaration)
            DropTrailingQuestionMark(&name);
          if (!name.empty())
            node->attributes.push_back({name, std::nullopt});
          // Only a declaration at the top level takes content: the elements
          // after an XML declaration become its children.
          bool close_here = token.type == kShortClose ||
                            (node->declaration && !IsTopLevel(node));
          *has_content = !close_here;
          return true;
        } else if (token.type == kEquals) {
          state = kAwaitingValue;
        } else {
          SetError(kXmlBadStartTag);
          return false;
        }
        break;

      case kAwaitingValue: {
        if (token.type != kText && token.type != kQuoted) {
          SetError(kXmlBadStartTag);
          return false;
        }
        size_t begin = token.start;
        size_t end = token.end;
        if (token.type == kQuoted) {
          ++begin;
          --end;
        }
        std::wstring raw(text_ + begin, end - begin);
        if (node->declaration)
          DropTrailingQuestionMark(&raw);
        if (!name.empty()) {
          std::wstring value;
          // On failure DecodeEntities has already set the error code.
          if (!DecodeEntities(raw.data(), raw.data() + raw.size(), &value))
            return false;
          node->attributes.push_back({name, std::move(value)});
        }
        name.clear();
        state = kAwaitingName;
        break;
      }
    }
  }
}

bool XmlParser::ParseContent(XmlNodeData* node, int depth) {
  // Text is not gathered from tokens: they only locate the next markup, and everything from here
  // up to it is cut from the source in one piece, so inner blanks and quotes are kept.
  size_t content_start = pos_;
  while (true) {
    Token token = NextToken();
    switch (token.type) {
      case kText:
      case kQuoted:
      case kClose:
      case kShortClose:
      case kEquals:
        break;  // Part of the pending text.

      case kTagStart:
      case kDeclarationStart: {
        if (!AddPendingText(node, content_start, token.start))
          return false;
        // NextToken skips blanks, so "< b>" opens an element named b.
        Token name = NextToken();
        if (name.type != kText) {
          SetError(kXmlMissingElementName);
          return false;
        }
        // The root has depth 0, so 256 nested elements pass and the 257th fails here, before a
        // node is made for it.
        if (depth + 1 > XmlNode::kMaxDepth) {
          SetError(kXmlTooDeep);
          return false;
        }
        // The child joins its parent before it is parsed, so when the text ends early the partial
        // tree is already in place. The handle takes over the record's first reference, and
        // |child| stays good because the parent's list holds it.
        XmlNodeData* child = new XmlNodeData();
        child->name.emplace(text_ + name.start, name.end - name.start);
        child->declaration = token.type == kDeclarationStart;
        child->parent = node;
        node->order.push_back(
            static_cast<uint32_t>(node->children.size()) << 2 | kXmlOrderChild);
        node->children.push_back(XmlNode(child));
        if (!ParseElement(child, depth + 1))
          return false;
        // The child ended at an end tag that wasn't its own. For "<a><b></a>", b leaves it
        // pending, and a matches it, clears the flag and ends too. An element that doesn't match
        // ends as well and passes the tag on; at the root there is nothing left to close.
        if (end_tag_pending_) {
          if (!node->name) {
            SetError(kXmlUnmatchedEndTag);
            return false;
          }
          if (EndTagMatches(node, pending_end_tag_pos_))
            end_tag_pending_ = false;
          return true;
        }
        content_start = pos_;
        break;
      }

      case kEndTagStart: {
        if (!AddPendingText(node, content_start, token.start))
          return false;
        Token name = NextToken();
        // An end tag holds a name and nothing more, so "</a x>" is an error.
        if (name.type != kText || NextToken().type != kClose) {
          SetError(kXmlBadEndTag);
          return false;
        }
        if (!node->name) {
          SetError(kXmlUnmatchedEndTag);
          return false;
        }
        if (!EndTagMatches(node, name.start)) {
          // Close ancestors until one matches.
          SetWarning(kXmlMissingEndTag);
          end_tag_pending_ = true;
          pending_end_tag_pos_ = name.start;
        }
        return true;
      }

      case kClear:
        if (!AddPendingText(node, content_start, token.start))
          return false;
        if (!ReadClearItem(node, token))
          return false;
        content_start = pos_;
        break;

      case kEnd:
        // The root and declarations have no end tag that could be missing.
        if (!node->declaration && node->name)
          SetWarning(kXmlMissingEndTag);
        // The result isn't needed, since false is returned either way. Coming after the warning, a
        // bad character reference in this last text still sets its own code.
        AddPendingText(node, content_start, length_);
        return false;
    }
  }
}

// Copies the text between opener and closer undecoded and moves |pos_| past the closer. |opener|
// must be a kClear token, since its kind selects the closer.
bool XmlParser::ReadClearItem(XmlNodeData* node, const Token& opener) {
  const wchar_t* closer = kClearOpeners[opener.clear_kind].closer;
  if (opener.clear_kind == kXmlDoctype) {
    // An internal subset ("<!DOCTYPE x [ <!ENTITY ...> ]>") ends at "]>".
    const wchar_t* gt = std::wcschr(text_ + opener.end, L'>');
    const wchar_t* lt = std::wcschr(text_ + opener.end, L'<');
    // A '<' before the first '>' shows that there is an internal subset, whose own '>' would end
    // the item too early.
    if (lt && (!gt || lt < gt))
      closer = L"]>";
  }
  const wchar_t* found = std::wcsstr(text_ + opener.end, closer);
  if (!found) {
    SetError(kXmlUnclosedClearItem);
    return false;
  }
  size_t value_end = found - text_;
  // The entry takes the current size as its index, so it has to be added before the item itself.
  node->order.push_back(static_cast<uint32_t>(node->clear_items.size()) << 2 |
                        kXmlOrderClear);
  node->clear_items.push_back(
      {std::wstring(text_ + opener.end, value_end - opener.end),
       static_cast<XmlClearKind>(opener.clear_kind)});
  pos_ = value_end + std::wcslen(closer);
  return true;
}

// Stores the source range as one text of |node|. It is trimmed first, so the blanks that indent
// elements add nothing, and an empty range is a success. False means a bad character reference.
bool XmlParser::AddPendingText(XmlNodeData* node, size_t from, size_t to) {
  while (from < to && IsWhitespaceChar(text_[from]))
    ++from;
  while (to > from && IsWhitespaceChar(text_[to - 1]))
    --to;
  if (from == to)
    return true;
  std::wstring decoded;
  if (!DecodeEntities(text_ + from, text_ + to, &decoded))
    return false;

  // Text on both sides of a comment joins into one text.
  std::vector<uint32_t>& order = node->order;
  size_t n = order.size();
  if (n >= 2 && (order[n - 1] & 3) == kXmlOrderClear &&
      (order[n - 2] & 3) == kXmlOrderText &&
      node->clear_items[order[n - 1] >> 2].kind == kXmlComment) {
    // The last order entry is the comment, so it is also the last clear item. For "x<!-- c -->y"
    // the order is 2, 3 (text 0, clear item 0); the 3 goes, and "y" is appended to text 0.
    node->clear_items.pop_back();
    order.pop_back();
    node->texts[order.back() >> 2] += decoded;
    return true;
  }
  order.push_back(static_cast<uint32_t>(node->texts.size()) << 2 |
                  kXmlOrderText);
  node->texts.push_back(std::move(decoded));
  return true;
}

// Appends the decoded range to |out|. A malformed numeric reference is an error, while a named one
// that isn't known passes through as plain text.
bool XmlParser::DecodeEntities(const wchar_t* begin,
                               const wchar_t* end,
                               std::wstring* out) {
  out->reserve(end - begin);
  const wchar_t* p = begin;
  while (p < end) {
    if (*p != L'&') {
      out->push_back(*p++);
      continue;
    }
    if (p + 1 < end && p[1] == L'#') {
      const wchar_t* q = p + 2;
      bool hex = q < end && (*q == L'x' || *q == L'X');
      if (hex)
        ++q;
      uint32_t value = 0;
      int digits = 0;
      bool valid = true;
      for (; q < end && *q != L';'; ++q) {
        int digit = -1;
        if (*q >= L'0' && *q <= L'9')
          digit = *q - L'0';
        else if (hex && *q >= L'a' && *q <= L'f')
          digit = *q - L'a' + 10;
        else if (hex && *q >= L'A' && *q <= L'F')
          digit = *q - L'A' + 10;
        if (digit < 0) {
          valid = false;
          break;
        }
        // Checking the limit after each digit keeps the product far below 32 bits, however many
        // digits follow. "&#x4E2D;" goes through 0x4, 0x4E, 0x4E2 and 0x4E2D.
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) {
          valid = false;
          break;
        }
        ++digits;
      }
      // Wide characters hold every code point, so a reference beyond 16
      // bits keeps its value instead of wrapping.
      if (!valid || q >= end || digits == 0 || value == 0 ||
          (value >= 0xD800 && value <= 0xDFFF)) {
        // Running into |end| without a ';' counts as malformed too. Zero is refused since it would
        // end the text early for users of c_str(), and surrogate halves since they are no
        // characters.
        SetError(kXmlBadCharacterReference);
        return false;
      }
      out->push_back(static_cast<wchar_t>(value));
      p = q + 1;
      continue;
    }
    bool replaced = false;
    for (const auto& entity : kEntities) {
      // The length check keeps the copy within the range, and the copy supplies the NUL that
      // XmlNamesEqual expects at the end of its second name.
      size_t length = std::wcslen(entity.name);
      if (static_cast<size_t>(end - p) >= length &&
          XmlNamesEqual(entity.name, length, std::wstring(p, length).c_str())) {
        out->push_back(entity.value);
        p += length;
        replaced = true;
        break;
      }
    }
    // Only the '&' is copied here; the rest follows as ordinary characters, so "&foo;" comes out
    // unchanged.
    if (!replaced)
      out->push_back(*p++);
  }
  return true;
}

// Compares the source at |tag_pos| with the element's name. The character after it must end a
// name, so an open "a" isn't closed by "</ab>".
bool XmlParser::EndTagMatches(const XmlNodeData* node, size_t tag_pos) const {
  if (!node->name)
    return false;
  const std::wstring& name = *node->name;
  size_t n = name.size();
  // At least one character has to follow the name, since it is read below.
  if (tag_pos + n >= length_)
    return false;
  std::wstring head(text_ + tag_pos, n);
  if (!XmlNamesEqual(name.c_str(), n, head.c_str()))
    return false;
  wchar_t next = text_[tag_pos + n];
  return IsWhitespaceChar(next) || next == L'/' || next == L'<' ||
         next == L'=' || next == L'>';
}
