// Writes a lyric as a UTF-16LE file with a byte order mark: the six header
// lines (title, artist, album, total, offset, maker), then one line per
// lyric line, "<ms>piece" runs for word-timed lyrics. Every start it writes
// reads back unchanged.

#ifndef CORE_LYRIC_LYRIC_WRITER_H_
#define CORE_LYRIC_LYRIC_WRITER_H_

#include <memory>
#include <string>

#include "core/lyric/lyric.h"

namespace qirvo {

// The file's text, without the byte order mark.
std::wstring FormatLyricText(const Lyric& lyric);

// UTF-16LE bytes, characters beyond the basic plane as surrogate pairs;
// no byte order mark.
std::string EncodeUtf16Le(const std::wstring& text);

// False when the file can't be created or written.
bool WriteLyricText(const std::shared_ptr<Lyric>& lyric,
                    const std::wstring& path);

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_WRITER_H_
