// The system's open-file dialog with multiple selection, returning full
// paths: how the program asks for audio files to add and for a picture.
// A modal call on the UI thread, between the framework's modal hooks.

#ifndef UI_FRAMEWORK_WIDGETS_DIALOGS_OPEN_FILE_DIALOG_H_
#define UI_FRAMEWORK_WIDGETS_DIALOGS_OPEN_FILE_DIALOG_H_

#include <string>
#include <vector>

#include "platform/types.h"

namespace velk_ui {

struct OpenFileDialogOptions {
  // Description and pattern pairs, each ended by U+0000, the whole by a
  // second U+0000, as the system dialog takes them.
  std::wstring filter;
  // The dialog's caption; empty leaves the system's.
  std::wstring title;
};

class OpenFileDialog {
 public:
  // The chosen files' full paths in the dialog's order; empty when
  // cancelled or failed.
  static std::vector<std::wstring> Show(const OpenFileDialogOptions& options,
                                        HWND owner);
  // The paths of the dialog's answer: a full path, or a folder and names,
  // each ended by U+0000 and the whole by a second U+0000.
  static std::vector<std::wstring> ParseResult(const wchar_t* buffer);
  // |text| split at each |separator|.
  static std::vector<std::wstring> MakeSeparator(const std::wstring& text,
                                                 wchar_t separator);
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_DIALOGS_OPEN_FILE_DIALOG_H_
