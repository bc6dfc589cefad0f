// The XDG desktop portal's file chooser (org.freedesktop.portal.FileChooser
// OpenFile) as one of the layer's choosers: the call and the request's
// Response signal are handled on the bus thread; the waiting thread is
// told through its event.

#ifndef PLATFORM_DBUS_PORTAL_FILE_CHOOSER_H_
#define PLATFORM_DBUS_PORTAL_FILE_CHOOSER_H_

#include <memory>

#include "platform/shell/chooser.h"

namespace platform {
namespace dbus {

class PortalFileChooser final : public shell::ChooserBackend {
 public:
  PortalFileChooser();
  ~PortalFileChooser() override;

  // False without a session bus. A portal that is not there answers
  // kFailed.
  bool Start(const shell::ChooserRequest& request, HANDLE done) override;
  shell::ChooserAnswer Answer() override;
  // Asks the portal to close its dialog; no answer is given after it.
  void Close() override;

  // The portal's address on the bus.
  static const char kService[];
  static const char kPath[];

 private:
  struct Call;
  std::shared_ptr<Call> call_;
};

}  // namespace dbus
}  // namespace platform

#endif  // PLATFORM_DBUS_PORTAL_FILE_CHOOSER_H_
