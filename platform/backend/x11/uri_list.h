// text/uri-list, as other programs hand over lists of files (the clipboard
// and drag and drop on a display): one URI a line, lines ended by CR LF,
// "#" lines are comments. Only local files (file: URIs, no host or
// "localhost") are paths; other URIs are left out.

#ifndef PLATFORM_BACKEND_X11_URI_LIST_H_
#define PLATFORM_BACKEND_X11_URI_LIST_H_

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace backend {

// The paths of the file: URIs in |list| (UTF-8, percent-decoded). A path
// whose decoded bytes hold a NUL or are not UTF-8 is left out.
PLATFORM_EXPORT_FOR_TESTING std::vector<std::wstring> FilesFromUriList(
    const std::string& list);

// file:// URIs of |paths| (absolute), bytes outside the unreserved set and
// "/" percent-encoded, each line ended by CR LF.
PLATFORM_EXPORT_FOR_TESTING std::string UriListFromFiles(
    const std::vector<std::wstring>& paths);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_URI_LIST_H_
