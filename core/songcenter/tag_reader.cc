/*
 * Defines the member-pointer table by which both ends of the helper's pipe walk the tag texts, and
 * a sequential batch read over ReadTags.
 */
#include "core/songcenter/tag_reader.h"

std::wstring FileTags::*const kFileTagTexts[11] = {
    &FileTags::title,    &FileTags::performer,     &FileTags::album,
    &FileTags::duration, &FileTags::bit_rate,      &FileTags::sampling_rate,
    &FileTags::channels, &FileTags::recorded_date, &FileTags::track_position,
    &FileTags::comment,  &FileTags::genre,
};

void TagReader::ReadTagsBatch(const std::vector<std::wstring>& paths,
                              const std::function<bool()>& cancelled,
                              const BatchCallback& done) {
  for (size_t i = 0; i < paths.size(); ++i) {
    if (cancelled && cancelled())
      return;
    // Fresh for each path, so no text carries over from the file before.
    FileTags tags;
    Result result = ReadTags(paths[i], &tags);
    done(i, result, tags);
  }
}
