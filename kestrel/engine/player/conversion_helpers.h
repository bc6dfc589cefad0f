// Volume and text conversions shared by the playback control, the decoded
// data collector and the network streams.

#ifndef KESTREL_ENGINE_PLAYER_CONVERSION_HELPERS_H_
#define KESTREL_ENGINE_PLAYER_CONVERSION_HELPERS_H_

#include <string>

// Linear volume 0..10000 to hundredths of a decibel (IBasicAudio::put_Volume).
// 0 is silence (-10000); values outside 0..10000 are clamped first.
int LinearToDirectShowVolume(int v);

// Hundredths of a decibel to linear volume 0..10000. Values outside
// -10000..0 are clamped first, so the result stays within 0..10000.
int DirectShowVolumeToLinear(int d);

// Wide text to narrow text in code page 936. Converted without touching the
// process locale, so it is safe on any thread.
std::string NarrowStringFromWide(const std::wstring& text);

// Wide text to narrow text in the system's ANSI code page.
std::string AnsiStringFromWide(const std::wstring& text);

#endif  // KESTREL_ENGINE_PLAYER_CONVERSION_HELPERS_H_
