// The audio file types the program knows: which extensions count as audio
// at all, and which of them a folder scan looks for, from what size on.

#ifndef COMMON_AUDIO_FILE_TYPE_H_
#define COMMON_AUDIO_FILE_TYPE_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

struct AudioFileType {
  // Upper case, without the dot.
  const wchar_t* Extension;
  const wchar_t* Description;
  const wchar_t* TypeNumber;
  // Smallest size a scan with the size test reports.
  int64_t MinScanSize;
  bool ScanEnabled;
};

extern const AudioFileType AudioFileTypeTable[];
extern const size_t kAudioFileTypeCount;

// (label, pattern) pairs of the open-file dialog; the first is selected.
std::vector<std::pair<std::wstring, std::wstring>> AudioFileDialogFilter();
// The same as the system dialog takes it: each text zero-terminated, the
// list closed by an empty text.
std::wstring AudioFileDialogFilterString();

// One leading '.' is skipped; letters compare without regard to case.
// False for an empty text.
bool IsSupportedAudioExtension(const std::wstring& extension);
bool IsSupportedAudioExtension(const wchar_t* extension);

#endif  // COMMON_AUDIO_FILE_TYPE_H_
