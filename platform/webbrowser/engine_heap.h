// The engine's allocator in this process. Left to itself it keeps a thread
// that wakes ten times a second for as long as freed pages wait to be given
// back to the system, and every free that leaves one wakes it again: with
// a page shown and nothing happening, that thread alone woke the program
// once or twice a second. Here the thread is stopped before the first
// page, and the GLib pump gives the free pages back itself when the
// toolkit has been quiet a while (glib_pump.h).

#ifndef PLATFORM_WEBBROWSER_ENGINE_HEAP_H_
#define PLATFORM_WEBBROWSER_ENGINE_HEAP_H_

namespace webbrowser {

class EngineHeap {
 public:
  // Before the toolkit starts, on a thread that can wait a round of the
  // allocator's thread (a tenth of a second) should one be running. Nothing
  // when the engine's allocator is not the one expected: its own thread
  // then goes on as before.
  static void StopScavengerThread();
  // Gives the allocator's free pages back to the system now; false (and
  // nothing done) unless its thread was stopped. The toolkit's thread.
  static bool GiveBackFreePages();
};

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_ENGINE_HEAP_H_
