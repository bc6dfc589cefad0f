// Passes the signal processing manager's spectrum on to one player. The
// manager calls from its own thread and may be inside a call when the player
// goes: Close() waits for that call and stops later ones, so nothing reaches
// a player that is being released.

#ifndef KESTREL_ENGINE_PLAYER_SPECTRUM_RELAY_H_
#define KESTREL_ENGINE_PLAYER_SPECTRUM_RELAY_H_

#include <functional>

#include "base/synchronization/lock.h"

class SpectrumRelay {
 public:
  using Target = std::function<void(const void* data, int count)>;

  explicit SpectrumRelay(Target target);
  SpectrumRelay(const SpectrumRelay&) = delete;
  SpectrumRelay& operator=(const SpectrumRelay&) = delete;

  void Relay(const void* data, int count);
  void Close();

 private:
  base::Lock lock_;
  Target target_;
};

#endif  // KESTREL_ENGINE_PLAYER_SPECTRUM_RELAY_H_
