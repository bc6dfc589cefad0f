#include "core/songcenter/tag_reader.h"

void TagReader::ReadTagsBatch(const std::vector<std::wstring>& paths,
                              const std::function<bool()>& cancelled,
                              const BatchCallback& done) {
  for (size_t i = 0; i < paths.size(); ++i) {
    if (cancelled && cancelled())
      return;
    FileTags tags;
    Result result = ReadTags(paths[i], &tags);
    done(i, result, tags);
  }
}
