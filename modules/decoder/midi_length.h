// What the module tells of a standard MIDI file without playing it: where
// its MIDI data starts (a bare file, or one in a RIFF RMID wrapper) and how
// long it plays, for the media-info export. The system's MIDI renderer
// reads and times the file itself when it plays.

#ifndef MODULES_DECODER_MIDI_LENGTH_H_
#define MODULES_DECODER_MIDI_LENGTH_H_

#include <stdint.h>

#include "modules/decoder/byte_source.h"

namespace codec_module {

// Where the MIDI file header ("MThd") of |source| lies: 0 for a bare file,
// past the RIFF chunks for an RMID one; -1 when |source| holds no MIDI file
// whose header a player can use.
int64_t MidiDataOffset(ByteSource* source);

// The time from the start of the MIDI file in |source| to its last event or
// end-of-track mark, whichever is later, in 100-ns units, with its tempo
// changes applied (format 2 tracks play one after another). False when the
// file or one of its tracks cannot be read to its end.
bool MidiLength(ByteSource* source, int64_t* duration);

}  // namespace codec_module

#endif  // MODULES_DECODER_MIDI_LENGTH_H_
