// The environment the web module's engine and toolkit read. It is set here,
// while the library loads and the process has one thread: the web module
// starts on a thread of its own while others run, and glibc's setenv() then
// is not safe against their getenv() (a tracing thread crashed on it).

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

// The session bus's address is given, or its socket is in the runtime
// folder (where the bus library looks before it autolaunches one).
bool SessionBusSocketThere() {
  if (getenv("DBUS_SESSION_BUS_ADDRESS"))
    return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime)
    return false;
  struct stat info;
  return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
         S_ISSOCK(info.st_mode);
}

[[maybe_unused]] const bool g_engine_environment_set = [] {
  // A virtual display has no GPU to share buffers with.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  // Named, the render device the page's process would share buffers on is
  // not looked up through the GPU's driver: the first page made this
  // process load the driver (with its compiler, some 13 MB) for buffers that
  // are never shared.
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
  // The engine's watch of the whole machine's memory reads the kernel's
  // memory files on a thread of this process every one to five seconds,
  // most of an idle program's CPU and wake-ups; the pages it would tell to
  // shed caches are the program's own few and small.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  // Without a session bus the accessibility bridge has no bus to find, and
  // its look starts the bus library's autolaunch: a fork of this process,
  // whose child can hang on a lock another thread held at the fork and
  // outlives the program.
  if (!SessionBusSocketThere())
    setenv("NO_AT_BRIDGE", "1", 0);
  return true;
}();

}  // namespace
