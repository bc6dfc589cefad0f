// How a tag's text is cleaned before it becomes a song's: texts that name
// no encoding are read in the encoding their bytes plainly are, and white
// space is trimmed off both ends. Every tag reader hands its texts through
// here, so a file reads the same whichever reader took it.

#ifndef CORE_SONGCENTER_TAG_TEXT_H_
#define CORE_SONGCENTER_TAG_TEXT_H_

#include <string>

// Trims ASCII controls, blanks and the Unicode spaces off both ends.
std::wstring TrimTagText(const std::wstring& text);

// Tags that name no encoding (INFO lists, ID3 frames marked Latin-1) often
// hold UTF-8 or GBK bytes, which read one character per byte show as
// noise. A text whose characters are all bytes is read again as UTF-8 when
// it is strict multi-byte UTF-8, or as GB2312 when it is that; the result
// is trimmed.
std::wstring CleanTagText(const std::wstring& text);

#endif  // CORE_SONGCENTER_TAG_TEXT_H_
