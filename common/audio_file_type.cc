/*
 * Tells whether an extension belongs to a known audio type and builds the filter of the file
 * dialog. The lookup walks the table, while the filter is a separate list kept by hand, so a type
 * added to the table does not reach the dialog by itself.
 */
#include "common/audio_file_type.h"

namespace {

const int64_t kMiB = 1024 * 1024;

// Folds only a to z, so the locale plays no part. The loop stops at the end of the shorter text,
// and the last comparison demands that both ended: "mp" against "MP3" leaves the 3 over and fails.
bool EqualsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b) {
    wchar_t ca = *a, cb = *b;
    if (ca >= L'a' && ca <= L'z')
      ca -= L'a' - L'A';
    if (cb >= L'a' && cb <= L'z')
      cb -= L'a' - L'A';
    if (ca != cb)
      return false;
  }
  return *a == *b;
}

}  // namespace

// A row counts as supported even with its scan flag off, such as OGG. kMiB * 3 / 2 multiplies
// first and gives 1572864 bytes.
const AudioFileType AudioFileTypeTable[] = {
    {L"MP1", L"MPEG Audio Layer 1压缩音频文件", L"1", 0, false},
    {L"MP2", L"MPEG Audio Layer 2压缩音频文件", L"1", 0, false},
    {L"MP3", L"MPEG Audio Layer 3压缩音频文件", L"3", kMiB * 3 / 2, true},
    {L"MP4", L"MP4压缩音频文件", L"1", 0, false},
    {L"M4A", L"M4A压缩音频文件", L"5", kMiB, true},
    {L"M3U", L"Winamp播放列表", L"1", 0, false},
    {L"WMA", L"Windows音频文件", L"7", kMiB, true},
    {L"WAV", L"Windows波形文件", L"6", 3 * kMiB, true},
    {L"OGG", L"Ogg Vorbis 音频压缩文件", L"8", 0, false},
    {L"AAC", L"AAC压缩音频文件", L"1", 0, false},
    {L"AA", L"AA压缩音频文件", L"1", 0, false},
    {L"APE", L"APE无损音频压缩文件", L"2", 3 * kMiB, true},
    {L"FLAC", L"FLAC无损音频压缩文件", L"4", 3 * kMiB, true},
    {L"FLA", L"FLA无损音频压缩文件", L"4", 0, false},
    {L"CUE", L"CUE音频索引文件", L"8", 0, true},
    {L"CDA", L"CD音轨文件", L"1", 0, false},
    {L"MPC", L"MusePack压缩音频文件", L"1", 0, false},
    {L"MP+", L"MusePack压缩音频文件", L"1", 0, false},
    {L"AIF", L"音频互交换文件", L"1", 0, false},
    {L"AIFC", L"AIF压缩文件", L"1", 0, false},
    {L"AIFF", L"音频互交换文件", L"1", 0, false},
    {L"MID", L"MIDI音频文件", L"1", 0, false},
    {L"MIDI", L"MIDI音频文件", L"1", 0, false},
    {L"RMI", L"MIDI乐器序列文件", L"1", 0, false},
    {L"SND", L"MAC音频文件", L"1", 0, false},
    {L"AU", L"AU压缩音频文件", L"1", 0, false},
    {L"AC3", L"Doldy压缩音频文件", L"1", 0, false},
    {L"A52", L"Doldy压缩音频文件", L"1", 0, false},
    {L"DTS", L"DTS压缩音频文件", L"1", 0, false},
    {L"DTSWAV", L"DTSWAV压缩音频文件", L"1", 0, false},
};

const size_t kAudioFileTypeCount =
    sizeof(AudioFileTypeTable) / sizeof(AudioFileTypeTable[0]);

std::vector<std::pair<std::wstring, std::wstring>> AudioFileDialogFilter() {
  return {
      {L"支持的音频文件", L"*.mp3;*.ape;*.flac;*.m4a;*.wav;*.wma;*.cue"},
      {L"APE无损音频文件(*.ape)", L"*.ape"},
      {L"FLAC无损音频文件(*.flac)", L"*.flac"},
      {L"MP3音乐文件(*.mp3)", L"*.mp3"},
      {L"MP4音乐文件(*.m4a)", L"*.m4a"},
      {L"Wave音乐文件(*.wav)", L"*.wav"},
      {L"CUE音频索引文件(*.cue)", L"*.cue"},
      {L"Window Media音乐文件(*.wma)", L"*.wma"},
  };
}

std::wstring AudioFileDialogFilterString() {
  std::wstring result;
  for (const auto& pair : AudioFileDialogFilter()) {
    result += pair.first;
    // push_back is needed because appending the literal L"\0" would add nothing. The zeros also
    // mean that the length must come from size(), not from a search for the first zero.
    result.push_back(L'\0');
    result += pair.second;
    result.push_back(L'\0');
  }
  result.push_back(L'\0');
  return result;
}

bool IsSupportedAudioExtension(const std::wstring& extension) {
  if (extension.empty())
    return false;
  // An embedded NUL would end the comparison early.
  if (extension.find(L'\0') != std::wstring::npos)
    return false;
  return IsSupportedAudioExtension(extension.c_str());
}

bool IsSupportedAudioExtension(const wchar_t* extension) {
  if (!extension || !*extension)
    return false;
  // Only one dot goes: "..mp3" becomes ".mp3" and matches no row, and a lone "." becomes an empty
  // text, which no row holds.
  if (*extension == L'.')
    ++extension;
  for (size_t i = 0; i < kAudioFileTypeCount; ++i) {
    if (EqualsIgnoringAsciiCase(extension, AudioFileTypeTable[i].Extension))
      return true;
  }
  return false;
}
