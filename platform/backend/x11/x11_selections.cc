// The X11 backend's clipboard (the CLIPBOARD selection) and the drags
// other programs drop on its windows (XDND).

#include <string.h>

#include <algorithm>
#include <chrono>

#include "platform/backend/x11/uri_list.h"
#include "platform/backend/x11/x11_keymap.h"
#include "platform/backend/x11/xdnd_message.h"
#include "platform/gdi/region.h"
#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/kernel/text.h"
#include "platform/ole/drop_targets.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/window_manager.h"

// Last: it brings X11's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

// Records the offer and then claims the CLIPBOARD selection for clip_window. No contents travel
// here: another program asks for them later and AnswerRequest replies from offered. The offer is
// stored before ownership is claimed, so a request that follows the claim at once finds the new
// contents.
void X11WindowBackend::ClipboardOffered(const ClipboardOffer& offer) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> hold(s.selection_mutex);
    s.offered = offer;
  }
  XSetSelectionOwner(s.display, s.A("CLIPBOARD"), s.clip_window, CurrentTime);
  XFlush(s.display);
  s.Wake();
}

// Returns false when the clipboard has no owner or is our own, and the offer is then untouched.
// True says just that another program owns it: each format is asked for in turn, and one that
// fails to convert leaves its part of the offer as it was.
bool X11WindowBackend::ClipboardOfOthers(ClipboardOffer* offer) {
  State& s = *state_;
  ::Window owner = XGetSelectionOwner(s.display, s.A("CLIPBOARD"));
  s.Wake();
  if (!owner || owner == s.clip_window)
    return false;
  std::string bytes;
  if (s.Convert(s.A("CLIPBOARD"), s.A("UTF8_STRING"), CurrentTime, &bytes)) {
    offer->has_text = true;
    offer->text = kernel::Utf8ToWide(bytes);
  }
  if (s.Convert(s.A("CLIPBOARD"), s.A("text/uri-list"), CurrentTime, &bytes))
    offer->files = FilesFromUriList(bytes);
  return true;
}

// Turns the asynchronous selection protocol into a blocking call: it sends the request, then
// sleeps until converted is set or two seconds pass. On failure *bytes keeps its old value.
bool X11WindowBackend::State::Convert(Atom selection,
                                      Atom target,
                                      Time time,
                                      std::string* bytes) {
  std::unique_lock<std::mutex> hold(selection_mutex);
  // One conversion at a time: the answer comes to one property.
  selection_answered.wait(hold, [this] { return !converting; });
  converting = true;
  // Cleared before the request goes out, so that neither a result left from an earlier conversion
  // nor a quick answer to this one is misread. The mutex is then released, since whoever records
  // the answer needs it.
  converted = false;
  hold.unlock();
  XConvertSelection(display, selection, target, A("QIRVO_SELECTION"),
                    clip_window, time);
  XFlush(display);
  Wake();
  hold.lock();
  // A program that never answers must not hang the caller.
  bool answered = selection_answered.wait_for(hold, std::chrono::seconds(2),
                                              [this] { return converted; });
  // After a timeout conversion_ok may still hold an earlier result, so answered is tested first.
  bool ok = answered && conversion_ok;
  if (ok)
    bytes->swap(conversion);
  // The swap above left the caller's former bytes in here; they are dropped along with the result
  // of a failed conversion.
  conversion.clear();
  converting = false;
  // Wakes the callers queued at the first wait. One of them sets converting again and the others
  // go back to sleep.
  selection_answered.notify_all();
  return ok;
}

// Answers another program's request for our clipboard. The data is written to a property on the
// requestor's window before the SelectionNotify is sent, because the requestor reads the property
// when the notification arrives.
void X11WindowBackend::State::AnswerRequest(
    const XSelectionRequestEvent& request) {
  // Older clients may name no property; the ICCCM convention is then to use the target atom as the
  // property.
  Atom property = request.property ? request.property : request.target;
  ClipboardOffer offer;
  {
    std::lock_guard<std::mutex> hold(selection_mutex);
    // Works on a copy, so the text conversion and the X calls run without the lock and a new offer
    // can't change the data halfway.
    offer = offered;
  }
  bool answered = true;
  if (request.selection != A("CLIPBOARD")) {
    answered = false;
  } else if (request.target == A("TARGETS")) {
    // Lists what the current offer can deliver: text without files gives TARGETS, UTF8_STRING and
    // STRING, three atoms. Xlib takes format 32 data as an array of longs, which is how Atom
    // values lie in the vector.
    std::vector<Atom> targets = {A("TARGETS")};
    if (offer.has_text) {
      targets.push_back(A("UTF8_STRING"));
      targets.push_back(XA_STRING);
    }
    if (!offer.files.empty())
      targets.push_back(A("text/uri-list"));
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32,
                    PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
  } else if ((request.target == A("UTF8_STRING") ||
              request.target == XA_STRING) &&
             offer.has_text) {
    std::string utf8 = kernel::WideToUtf8(offer.text);
    XChangeProperty(display, request.requestor, property, request.target, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
  } else if (request.target == A("text/uri-list") && !offer.files.empty()) {
    std::string list = UriListFromFiles(offer.files);
    XChangeProperty(display, request.requestor, property, request.target, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
  } else {
    answered = false;
  }
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  // A property of 0 (None) tells the requestor that the conversion was refused.
  reply.xselection.property = answered ? property : 0;
  reply.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, 0, &reply);
  XFlush(display);
}

// Sends the drag's source the reply XDND expects: XdndStatus for a position, XdndFinished for a
// drop. Other kinds of event have no reply and return early.
void X11WindowBackend::ExternalDragAnswered(const ExternalDragEvent& event,
                                            DWORD effect) {
  State& s = *state_;
  bool position = event.kind == ExternalDragEvent::kPosition;
  if (!position && event.kind != ExternalDragEvent::kDrop)
    return;
  State::Shown shown;
  if (!s.Find(event.window, &shown))
    return;
  // One action is reported even if several effect bits are set, in the order copy, move, link:
  // copy and move together give XdndActionCopy. With none of them the action stays 0, which means
  // refused.
  Atom action = 0;
  if (effect & DROPEFFECT_COPY)
    action = s.A("XdndActionCopy");
  else if (effect & DROPEFFECT_MOVE)
    action = s.A("XdndActionMove");
  else if (effect & DROPEFFECT_LINK)
    action = s.A("XdndActionLink");
  ::Window source = static_cast<::Window>(event.source);
  XEvent reply = {};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = s.display;
  reply.xclient.window = source;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(shown.id);
  // The two messages place their fields differently. An accepted position puts 1 | 2 = 3 in
  // data.l[1] and a refused one 2; a drop puts 1 or 0 there and its action in data.l[2] instead of
  // data.l[4].
  if (position) {
    reply.xclient.message_type = s.A("XdndStatus");
    // Bit 1: send every position (no rectangle to stay quiet in).
    reply.xclient.data.l[1] = (action ? 1 : 0) | 2;
    reply.xclient.data.l[4] = static_cast<long>(action);
  } else {
    reply.xclient.message_type = s.A("XdndFinished");
    reply.xclient.data.l[1] = action ? 1 : 0;
    reply.xclient.data.l[2] = static_cast<long>(action);
  }
  XSendEvent(s.display, source, False, NoEventMask, &reply);
  XFlush(s.display);
}

bool X11WindowBackend::ExternalDragFiles(const ExternalDragEvent& event,
                                         std::vector<std::wstring>* files) {
  State& s = *state_;
  std::string bytes;
  // The conversion carries the drag event's own time, by which the source can tell which drop is
  // meant. On failure *files is left alone.
  if (!s.Convert(s.A("XdndSelection"), s.A("text/uri-list"),
                 static_cast<Time>(event.time), &bytes))
    return false;
  *files = FilesFromUriList(bytes);
  return true;
}

// Returns whether the message belonged to XDND, not whether something was queued: one for a window
// that isn't ours is consumed and dropped.
bool X11WindowBackend::State::HandleXdnd(const XClientMessageEvent& message) {
  XdndAtoms xdnd;
  xdnd.enter = A("XdndEnter");
  xdnd.position = A("XdndPosition");
  xdnd.leave = A("XdndLeave");
  xdnd.drop = A("XdndDrop");
  xdnd.uri_list = A("text/uri-list");
  xdnd.action_move = A("XdndActionMove");
  xdnd.action_link = A("XdndActionLink");
  HWND window = HwndOf(message.window);
  ::Window source = static_cast<::Window>(message.data.l[0]);
  // Read only for a window of ours: it costs a round trip.
  auto type_list = [&]() {
    std::vector<unsigned long> types;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (window &&
        XGetWindowProperty(display, source, A("XdndTypeList"), 0, 4096, False,
                           XA_ATOM, &actual, &format, &items, &after,
                           &data) == Success &&
        actual == XA_ATOM && format == 32) {
      // Xlib returns format 32 items as longs, even where a long has 64 bits, so the list must not
      // be read as 32-bit words.
      const auto* listed = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < items; ++i)
        types.push_back(static_cast<unsigned long>(listed[i]));
    }
    // A property of another type or format can still come back with a buffer, so it is freed
    // outside the check.
    if (data)
      XFree(data);
    return types;
  };
  ExternalDragEvent event;
  if (!ReadXdndMessage(xdnd, message.message_type, message.data.l, type_list,
                       &event)) {
    return false;
  }
  if (!window)
    return true;
  event.window = window;
  ole::QueueExternalDrag(event);
  return true;
}

}  // namespace backend
}  // namespace platform
