// The runtime base is built twice: for the program, and with
// BASE_KESTREL_VARIANT for the player core, whose loop, pump and threads
// differ where the base says so. The core's build puts every name of the
// base in the inline namespace kestrel_variant: code reads the same, but
// the two builds share no symbol, so one binary that links both keeps both
// sets instead of silently taking one for the other.

#ifndef BASE_BASE_VARIANT_H_
#define BASE_BASE_VARIANT_H_

#if defined(BASE_KESTREL_VARIANT)
#define BASE_VARIANT_BEGIN inline namespace kestrel_variant {
#define BASE_VARIANT_END }
#else
#define BASE_VARIANT_BEGIN
#define BASE_VARIANT_END
#endif

#endif  // BASE_BASE_VARIANT_H_
