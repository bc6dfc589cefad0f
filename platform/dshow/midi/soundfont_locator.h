// Where the General MIDI soundfont the MIDI renderer plays with is found.
// QIRVO_MIDI_SOUNDFONT names a file to use instead of the installed ones;
// when it is set, nothing else is tried.

#ifndef PLATFORM_DSHOW_MIDI_SOUNDFONT_LOCATOR_H_
#define PLATFORM_DSHOW_MIDI_SOUNDFONT_LOCATOR_H_

#include <string>
#include "platform/types.h"

namespace platform {
namespace dshow {

constexpr char kMidiSoundFontEnvironmentVariable[] = "QIRVO_MIDI_SOUNDFONT";

// The path of a readable soundfont file, or empty when there is none.
PLATFORM_EXPORT_FOR_TESTING std::string FindMidiSoundFont();

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_SOUNDFONT_LOCATOR_H_
