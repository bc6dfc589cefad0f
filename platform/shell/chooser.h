// The desktop's file and folder chooser behind GetOpenFileNameW and
// SHBrowseForFolderW: the tests' handler, else the desktop portal, else
// zenity, else none. Each runs modally for the calling thread: the owner is
// disabled, and the thread's messages keep flowing until the chooser
// answers.

#ifndef PLATFORM_SHELL_CHOOSER_H_
#define PLATFORM_SHELL_CHOOSER_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/types.h"

namespace platform {
namespace shell {

struct ChooserFilter {
  std::wstring name;
  // Glob patterns ("*.mp3").
  std::vector<std::wstring> patterns;
};

struct ChooserRequest {
  PlatformChooserKind kind = PLATFORM_CHOOSE_FILES;
  HWND owner = nullptr;
  bool multiple = false;
  std::wstring title;
  std::wstring folder;  // Empty: the chooser's own choice.
  std::vector<ChooserFilter> filters;
  size_t filter_index = 0;  // 0-based, into |filters|.
};

// One chosen item: a path, or a URI for an item the desktop has no path
// for.
struct ChosenItem {
  bool has_path = true;
  std::string text;  // UTF-8.
};

// The item a chooser answered with as text: a path, a file: URI (its path
// decoded) or another URI.
ChosenItem ItemOfText(const std::string& text);

struct ChooserAnswer {
  enum Status { kChosen, kCancelled, kFailed };
  Status status = kFailed;
  std::vector<ChosenItem> items;
  size_t filter_index = 0;
};

// A chooser that runs while the calling thread waits: Start returns false
// when it cannot run at all (the next one is tried); once started, |done|
// is signalled when the answer is in. Close ends an open chooser early.
class ChooserBackend {
 public:
  virtual ~ChooserBackend() = default;
  virtual bool Start(const ChooserRequest& request, HANDLE done) = 0;
  // Valid once |done| is signalled.
  virtual ChooserAnswer Answer() = 0;
  virtual void Close() = 0;
};

// Runs the first chooser that starts, modally. kFailed when none could.
ChooserAnswer RunChooser(const ChooserRequest& request);

// The filters of an OPENFILENAMEW-style list ("Name\0*.a;*.b\0...\0").
std::vector<ChooserFilter> ParseFilterList(LPCWSTR list);
// A pattern every case of whose letters matches ("*.mp3" -> "*.[mM][pP]3"):
// the desktop's choosers compare patterns with case.
std::string CaselessGlob(const std::wstring& pattern);

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_CHOOSER_H_
