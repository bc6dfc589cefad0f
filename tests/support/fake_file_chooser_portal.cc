/*
 * Serves a file chooser on the bus for tests and keeps what it was asked. Setup puts two vtables
 * on the connection, whose handlers pass each message on to OnOpenFile or OnClose. OnOpenFile
 * turns the message into a Request, replies with the request's path, and then sends the Response
 * signal through Respond or leaves the answer for Release to send. The queue, the records and the
 * held answer are shared between the test and the handlers under mutex_, which is let go before
 * anything is sent.
 */
#include "support/fake_file_chooser_portal.h"

#include <string.h>

#include <systemd/sd-bus.h>

namespace test_support {

namespace {

const char kPortalService[] = "org.freedesktop.portal.Desktop";
const char kPath[] = "/org/freedesktop/portal/desktop";
const char kRequestPrefix[] = "/org/freedesktop/portal/desktop/request";

// Reads one filter, (sa(us)), where the message stands.
bool ReadFilter(sd_bus_message* m, FakeFileChooserPortal::Filter* filter) {
  const char* name = nullptr;
  if (sd_bus_message_enter_container(m, 'r', "sa(us)") <= 0 ||
      sd_bus_message_read(m, "s", &name) < 0 ||
      sd_bus_message_enter_container(m, 'a', "(us)") <= 0)
    return false;
  // The strings read point into the message, so they are copied here and in the loop below.
  filter->name = name;
  uint32_t kind = 0;
  const char* pattern = nullptr;
  // The read gives 0 at the end of the array, which ends the loop.
  while (sd_bus_message_read(m, "(us)", &kind, &pattern) > 0)
    filter->patterns.push_back(pattern);
  sd_bus_message_exit_container(m);
  sd_bus_message_exit_container(m);
  return true;
}

// Walks the a{sv} of options. An option that is absent leaves its field as it was, so |token|
// keeps the caller's fallback.
void ReadOptions(sd_bus_message* m,
                 FakeFileChooserPortal::Request* request,
                 std::string* token) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0)
    return;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    std::string name = key ? key : "";
    int flag = 0;
    const char* text = nullptr;
    if (name == "handle_token" && sd_bus_message_read(m, "v", "s", &text) > 0) {
      *token = text;
    } else if ((name == "multiple" || name == "directory" || name == "modal") &&
               sd_bus_message_read(m, "v", "b", &flag) > 0) {
      (name == "multiple"    ? request->multiple
       : name == "directory" ? request->directory
                             : request->modal) = flag != 0;
    } else if (name == "current_folder" &&
               sd_bus_message_enter_container(m, 'v', "ay") > 0) {
      const void* bytes = nullptr;
      size_t size = 0;
      sd_bus_message_read_array(m, 'y', &bytes, &size);
      // The bytes are a path with its NUL, which is dropped: "/tmp" comes as five bytes and four
      // are kept. With an empty array size - 1 would wrap round, hence the test.
      if (size > 0)
        request->folder.assign(static_cast<const char*>(bytes), size - 1);
      sd_bus_message_exit_container(m);
    } else if (name == "filters" &&
               sd_bus_message_enter_container(m, 'v', "a(sa(us))") > 0) {
      if (sd_bus_message_enter_container(m, 'a', "(sa(us))") > 0) {
        FakeFileChooserPortal::Filter filter;
        while (ReadFilter(m, &filter)) {
          request->filters.push_back(filter);
          // ReadFilter appends to the patterns, so without a fresh Filter the second one would
          // also carry the first one's.
          filter = FakeFileChooserPortal::Filter();
        }
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
    } else if (name == "current_filter" &&
               sd_bus_message_enter_container(m, 'v', "(sa(us))") > 0) {
      FakeFileChooserPortal::Filter filter;
      if (ReadFilter(m, &filter))
        request->current_filter = filter.name;
      sd_bus_message_exit_container(m);
    } else {
      // An unread value must still be passed over, as sd-bus refuses to leave a container that has
      // members left, and the walk would stop there.
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
}

}  // namespace

// sd-bus's handlers for the fake's methods.
struct PortalCalls {
  static int OpenFile(sd_bus_message* m, void* data, sd_bus_error*) {
    static_cast<FakeFileChooserPortal*>(data)->OnOpenFile(m);
    // The reply has gone out already; a negative value would make sd-bus answer with an error.
    return 1;
  }
  static int Close(sd_bus_message* m, void* data, sd_bus_error*) {
    static_cast<FakeFileChooserPortal*>(data)->OnClose(m);
    return 1;
  }
};

FakeFileChooserPortal::FakeFileChooserPortal() = default;

FakeFileChooserPortal::~FakeFileChooserPortal() {
  // The handlers are given |this|, so serving must end before the slots and this class's members
  // go. The base's destructor runs too late for that.
  Stop();
  sd_bus_slot_unref(object_slot_);
  sd_bus_slot_unref(request_slot_);
}

// Stops at the first step that fails. The name is requested last, so a caller that finds it owned
// also finds the objects; with no flags the request fails if another connection owns the name.
bool FakeFileChooserPortal::Setup(sd_bus* bus) {
  static const sd_bus_vtable kChooser[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", &PortalCalls::OpenFile,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  // Request paths are made up call by call, so this table is added as a fallback that serves every
  // path below the prefix. Both tables are static because sd-bus keeps pointing to them.
  static const sd_bus_vtable kRequest[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Close", "", "", &PortalCalls::Close,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  return sd_bus_add_object_vtable(bus, &object_slot_, kPath,
                                  "org.freedesktop.portal.FileChooser",
                                  kChooser, this) >= 0 &&
         sd_bus_add_fallback_vtable(bus, &request_slot_, kRequestPrefix,
                                    "org.freedesktop.portal.Request", kRequest,
                                    nullptr, this) >= 0 &&
         sd_bus_request_name(bus, kPortalService, 0) >= 0;
}

void FakeFileChooserPortal::OnOpenFile(sd_bus_message* m) {
  Request request;
  const char* parent = nullptr;
  const char* title = nullptr;
  sd_bus_message_read(m, "ss", &parent, &title);
  request.parent_window = parent ? parent : "";
  request.title = title ? title : "";
  std::string token = "fake";
  ReadOptions(m, &request, &token);
  // The unique name without its colon, dots made underscores: ":1.42" with token "t1" gives
  // ".../request/1_42/t1". A client can work out the same path and listen on it before it calls.
  std::string sender = sd_bus_message_get_sender(m) + 1;
  for (char& c : sender) {
    if (c == '.')
      c = '_';
  }
  request.path = std::string(kRequestPrefix) + "/" + sender + "/" + token;
  // Replied before any Response is sent, so the caller has the path by the time the signal comes.
  sd_bus_reply_method_return(m, "o", request.path.c_str());
  // Cancelled unless the queue has an answer; Answer's own default of 0 would mean chosen.
  Answer answer;
  answer.response = 1;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    requests_.push_back(request);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    // An early release is used up by the first held answer; answers that are not held leave it
    // standing.
    if (answer.hold && release_early_) {
      // Released before the call came.
      answer.hold = false;
      release_early_ = false;
    }
    // There is one place for a held request, so a test should hold one at a time.
    if (answer.hold) {
      holding_ = true;
      held_path_ = request.path;
      held_ = answer;
    }
  }
  if (!answer.hold)
    Respond(sd_bus_message_get_bus(m), request.path, answer);
  Recorded();
}

void FakeFileChooserPortal::OnClose(sd_bus_message* m) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    closed_.push_back(sd_bus_message_get_path(m));
    // A closed request gets no Response any more. A Release after this counts as an early one for
    // the next held answer.
    holding_ = false;
  }
  sd_bus_reply_method_return(m, "");
  Recorded();
}

// Builds the signal's body, a response code and an a{sv}. "uris" is sent even when the list is
// empty, "current_filter" only when it has a name.
void FakeFileChooserPortal::Respond(sd_bus* bus,
                                    const std::string& path,
                                    const Answer& answer) {
  sd_bus_message* signal = nullptr;
  if (sd_bus_message_new_signal(bus, &signal, path.c_str(),
                                "org.freedesktop.portal.Request",
                                "Response") < 0)
    return;
  sd_bus_message_append(signal, "u", answer.response);
  sd_bus_message_open_container(signal, 'a', "{sv}");
  sd_bus_message_open_container(signal, 'e', "sv");
  sd_bus_message_append(signal, "s", "uris");
  sd_bus_message_open_container(signal, 'v', "as");
  sd_bus_message_open_container(signal, 'a', "s");
  for (const std::string& uri : answer.uris)
    sd_bus_message_append(signal, "s", uri.c_str());
  // Closes the string array, the variant and the entry, innermost first; the dictionary stays open
  // for the filter.
  sd_bus_message_close_container(signal);
  sd_bus_message_close_container(signal);
  sd_bus_message_close_container(signal);
  if (!answer.filter.empty()) {
    sd_bus_message_open_container(signal, 'e', "sv");
    sd_bus_message_append(signal, "s", "current_filter");
    sd_bus_message_open_container(signal, 'v', "(sa(us))");
    sd_bus_message_open_container(signal, 'r', "sa(us)");
    sd_bus_message_append(signal, "s", answer.filter.c_str());
    // The array's length comes before its members: one pattern, of kind 0 and "*", whatever
    // patterns the request gave for that name.
    sd_bus_message_append(signal, "a(us)", 1, 0, "*");
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
  }
  sd_bus_message_close_container(signal);
  sd_bus_send(bus, signal, nullptr);
  // Sending does not take over this reference.
  sd_bus_message_unref(signal);
}

void FakeFileChooserPortal::QueueAnswer(const Answer& answer) {
  std::lock_guard<std::mutex> hold(mutex_);
  answers_.push_back(answer);
}

void FakeFileChooserPortal::Release() {
  // Runs where the handlers run, so it cannot fall between OnOpenFile's reply and its bookkeeping.
  // Either the request is held and answered here, or the flag is set for the one to come.
  RunOnBus([this](sd_bus* bus) {
    std::string path;
    Answer answer;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!holding_) {
        release_early_ = true;
        return;
      }
      holding_ = false;
      path = held_path_;
      answer = held_;
    }
    Respond(bus, path, answer);
  });
}

std::vector<FakeFileChooserPortal::Request> FakeFileChooserPortal::requests() {
  std::lock_guard<std::mutex> hold(mutex_);
  return requests_;
}

std::vector<std::string> FakeFileChooserPortal::closed() {
  std::lock_guard<std::mutex> hold(mutex_);
  return closed_;
}

}  // namespace test_support
