/*
 * Shows the desktop portal's file dialog and brings its answer back to the thread that asked.
 * Start sends OpenFile on the bus thread and returns without waiting for the person; OnReply
 * settles the request's path, and OnResponse later turns the Response signal into a ChooserAnswer.
 * Finish stores that answer, sets the caller's event and lets go of the bus objects, after which
 * Answer can read it. The chooser and the bus thread share the Call: |done| and |answer| cross
 * under its mutex, while the slots, bus and path belong to the bus thread.
 */
#include "platform/dbus/portal_file_chooser.h"

#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/dbus/sd_bus_library.h"
#include "platform/dbus/session_bus.h"
#include "platform/kernel.h"
#include "platform/kernel/text.h"
#include "platform/window_manager.h"

namespace platform {
namespace dbus {

const char PortalFileChooser::kService[] = "org.freedesktop.portal.Desktop";
const char PortalFileChooser::kPath[] = "/org/freedesktop/portal/desktop";

namespace {

const char kFileChooser[] = "org.freedesktop.portal.FileChooser";
const char kRequest[] = "org.freedesktop.portal.Request";

// The Response's codes.
constexpr uint32_t kResponseChosen = 0;
constexpr uint32_t kResponseCancelled = 1;

// Each call in the process gets its own token, "platform1", then "platform2", so that two requests
// of one connection never share a path.
std::string NextToken() {
  static std::atomic<int> counter{0};
  return "platform" + std::to_string(++counter);
}

// Appends one dictionary entry whose value is (sa(us)): a filter.
int AppendFilter(sd_bus_message* m, const shell::ChooserFilter& filter) {
  int r = sd_bus_message_open_container(m, 'r', "sa(us)");
  if (r >= 0)
    r = sd_bus_message_append(m, "s", kernel::WideToUtf8(filter.name).c_str());
  if (r >= 0)
    r = sd_bus_message_open_container(m, 'a', "(us)");
  for (const std::wstring& pattern : filter.patterns) {
    // The 0 marks the string as a glob pattern; the portal takes MIME types in the same list.
    if (r >= 0)
      r = sd_bus_message_append(m, "(us)", 0u,
                                shell::CaselessGlob(pattern).c_str());
  }
  if (r >= 0)
    r = sd_bus_message_close_container(m);
  if (r >= 0)
    r = sd_bus_message_close_container(m);
  return r;
}

// Writes every option into one dictionary that stays open to the end. A failed step leaves |r|
// negative, which skips the rest, and Start then drops the unfinished message.
int AppendOptions(sd_bus_message* m,
                  const shell::ChooserRequest& request,
                  const std::string& token) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0)
    r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0)
    r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
  if (r >= 0 && request.multiple)
    r = sd_bus_message_append(m, "{sv}", "multiple", "b", 1);
  if (r >= 0 && request.kind == PLATFORM_CHOOSE_FOLDER)
    r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
  if (r >= 0 && !request.folder.empty()) {
    // A byte string ended by a NUL, as the portal wants paths.
    std::string folder = kernel::WideToUtf8(request.folder);
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0)
      r = sd_bus_message_append(m, "s", "current_folder");
    if (r >= 0)
      r = sd_bus_message_open_container(m, 'v', "ay");
    if (r >= 0)
      r = sd_bus_message_append_array(m, 'y', folder.c_str(),
                                      folder.size() + 1);
    if (r >= 0)
      r = sd_bus_message_close_container(m);
    if (r >= 0)
      r = sd_bus_message_close_container(m);
  }
  if (r >= 0 && !request.filters.empty()) {
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0)
      r = sd_bus_message_append(m, "s", "filters");
    if (r >= 0)
      r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
    if (r >= 0)
      r = sd_bus_message_open_container(m, 'a', "(sa(us))");
    for (const shell::ChooserFilter& filter : request.filters) {
      if (r >= 0)
        r = AppendFilter(m, filter);
    }
    // Closes the array, the variant and the entry, innermost first.
    for (int i = 0; i < 3 && r >= 0; ++i)
      r = sd_bus_message_close_container(m);
    // The chosen filter is sent whole, not as a number. An index past the end sends none and
    // leaves the choice to the portal.
    if (r >= 0 && request.filter_index < request.filters.size()) {
      r = sd_bus_message_open_container(m, 'e', "sv");
      if (r >= 0)
        r = sd_bus_message_append(m, "s", "current_filter");
      if (r >= 0)
        r = sd_bus_message_open_container(m, 'v', "(sa(us))");
      if (r >= 0)
        r = AppendFilter(m, request.filters[request.filter_index]);
      for (int i = 0; i < 2 && r >= 0; ++i)
        r = sd_bus_message_close_container(m);
    }
  }
  if (r >= 0)
    r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

// One OpenFile call, owned by the bus thread while it runs (|self| keeps it
// alive until it ends there); the answer crosses under |mutex|.
struct PortalFileChooser::Call {
  // Bus thread.
  std::shared_ptr<Call> self;
  // A reference of the call's own, held from Start to Finish. Null tells the task posted by Close
  // that the call has ended.
  sd_bus* bus = nullptr;
  sd_bus_slot* reply_slot = nullptr;
  sd_bus_slot* response_slot = nullptr;
  // The path Start worked out, or the one the portal answered with; Close is sent to it.
  std::string request_path;
  // Kept so that OnResponse can turn a filter's name back into its index.
  std::vector<shell::ChooserFilter> filters;

  std::mutex mutex;
  HANDLE done = nullptr;  // Null once abandoned or answered.
  shell::ChooserAnswer answer;

  // Ends the call with |result| (bus thread).
  void Finish(shell::ChooserAnswer result) {
    // The slots go first, so that no callback can reach this call again.
    reply_slot = sd_bus_slot_unref(reply_slot);
    response_slot = sd_bus_slot_unref(response_slot);
    {
      std::lock_guard<std::mutex> hold(mutex);
      // After Close or a failed start |done| is null: the result is dropped and the event left
      // alone.
      if (done) {
        answer = std::move(result);
        SetEvent(done);
        done = nullptr;
      }
    }
    bus = sd_bus_unref(bus);
    // Often the last reference. Moved to a local, it destroys the call only as Finish returns,
    // with the mutex already released; callers may not touch the call afterwards.
    std::shared_ptr<Call> last = std::move(self);
  }

  // Listens for the Response of the request at |path| (bus thread).
  int Listen(const std::string& path) {
    request_path = path;
    response_slot = sd_bus_slot_unref(response_slot);
    // Does not wait for the bus to confirm the match. Messages of one connection keep their order,
    // so it still takes effect before an OpenFile sent after it.
    return sd_bus_match_signal_async(bus, &response_slot, kService,
                                     path.c_str(), kRequest, "Response",
                                     &Call::OnResponse, nullptr, this);
  }

  static int OnReply(sd_bus_message* reply, void* data, sd_bus_error*) {
    Call* call = static_cast<Call*>(data);
    const char* handle = nullptr;
    if (sd_bus_message_is_method_error(reply, nullptr) ||
        sd_bus_message_read(reply, "o", &handle) < 0) {
      call->Finish(shell::ChooserAnswer());  // No portal: kFailed.
      return 0;
    }
    // Only the reply is over; the call lives on until the Response.
    call->reply_slot = sd_bus_slot_unref(call->reply_slot);
    // Portals older than the handle_token option answer with a path of
    // their own.
    if (call->request_path != handle && call->Listen(handle) < 0)
      call->Finish(shell::ChooserAnswer());
    return 0;
  }

  static int OnResponse(sd_bus_message* signal, void* data, sd_bus_error*) {
    Call* call = static_cast<Call*>(data);
    shell::ChooserAnswer result;
    uint32_t response = 2;
    if (sd_bus_message_read(signal, "u", &response) < 0) {
      call->Finish(result);
      return 0;
    }
    result.status = response == kResponseChosen
                        ? shell::ChooserAnswer::kChosen
                        : shell::ChooserAnswer::kCancelled;
    if (response != kResponseChosen && response != kResponseCancelled)
      result.status = shell::ChooserAnswer::kCancelled;
    if (sd_bus_message_enter_container(signal, 'a', "{sv}") > 0) {
      // Each pass enters one entry, reads its key and value, and leaves it again.
      while (sd_bus_message_enter_container(signal, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(signal, "s", &key) < 0)
          break;
        if (!strcmp(key, "uris") &&
            sd_bus_message_enter_container(signal, 'v', "as") > 0) {
          const char* uri = nullptr;
          if (sd_bus_message_enter_container(signal, 'a', "s") > 0) {
            while (sd_bus_message_read(signal, "s", &uri) > 0)
              result.items.push_back(shell::ItemOfText(uri));
            sd_bus_message_exit_container(signal);
          }
          sd_bus_message_exit_container(signal);
        } else if (!strcmp(key, "current_filter") &&
                   sd_bus_message_enter_container(signal, 'v', "(sa(us))") >
                       0) {
          const char* name = nullptr;
          if (sd_bus_message_enter_container(signal, 'r', "sa(us)") > 0 &&
              sd_bus_message_read(signal, "s", &name) > 0) {
            for (size_t i = 0; i < call->filters.size(); ++i) {
              // The portal returns the filter itself, so it is found by name; of two filters with
              // the same name the later one is taken.
              if (kernel::WideToUtf8(call->filters[i].name) == name)
                result.filter_index = i;
            }
            // The patterns are not needed, but a container can be left only once all of it has
            // been read.
            sd_bus_message_skip(signal, "a(us)");
            sd_bus_message_exit_container(signal);
          }
          sd_bus_message_exit_container(signal);
        } else {
          sd_bus_message_skip(signal, "v");
        }
        sd_bus_message_exit_container(signal);
      }
    }
    // A choice without items counts as cancelled, so kChosen comes with at least one item.
    if (result.status == shell::ChooserAnswer::kChosen && result.items.empty())
      result.status = shell::ChooserAnswer::kCancelled;
    call->Finish(result);
    return 0;
  }
};

PortalFileChooser::PortalFileChooser() = default;

PortalFileChooser::~PortalFileChooser() {
  if (call_)
    Close();
}

bool PortalFileChooser::Start(const shell::ChooserRequest& request,
                              HANDLE done) {
  auto call = std::make_shared<Call>();
  call->filters = request.filters;
  // No lock is needed yet, as no other thread has seen the call.
  call->done = done;
  call->answer.filter_index = request.filter_index;
  // The desktop places its dialog over the owner's window.
  HWND top = request.owner ? GetAncestor(request.owner, GA_ROOT) : nullptr;
  std::string parent =
      top ? backend::CurrentWindowBackend().DesktopWindowHandle(top) : "";
  std::string title = kernel::WideToUtf8(request.title);
  bool started = false;
  // The lambda uses this function's locals by reference, and |started| is read right after, so
  // this has to wait for it to finish.
  SessionBus::Get().RunAndWait([&](sd_bus* bus) {
    const char* unique = nullptr;
    if (!bus || sd_bus_get_unique_name(bus, &unique) < 0)
      return;
    call->bus = sd_bus_ref(bus);
    // The callbacks get a bare pointer, so the call holds itself until Finish breaks the cycle.
    call->self = call;
    // Where the portal puts the request: the sender's name without its
    // colon, dots made underscores, and the token.
    std::string sender = unique + 1;
    // For a connection named ":1.42" the first request's path ends in "/request/1_42/platform1".
    for (char& c : sender) {
      if (c == '.')
        c = '_';
    }
    std::string token = NextToken();
    sd_bus_message* m = nullptr;
    // The Response is listened for before the call, so it cannot be missed.
    int r =
        call->Listen(std::string(kPath) + "/request/" + sender + "/" + token);
    if (r >= 0)
      r = sd_bus_message_new_method_call(bus, &m, kService, kPath, kFileChooser,
                                         "OpenFile");
    if (r >= 0)
      r = sd_bus_message_append(m, "ss", parent.c_str(), title.c_str());
    if (r >= 0)
      r = AppendOptions(m, request, token);
    // No reply time-out: the portal answers the call at once, and the
    // person takes as long as they like for the Response.
    if (r >= 0)
      r = sd_bus_call_async(bus, &call->reply_slot, m, &Call::OnReply,
                            call.get(), 0);
    sd_bus_message_unref(m);
    if (r < 0) {
      // Cleared first so that Finish does not set the event: the caller learns of this failure
      // from the false returned.
      call->done = nullptr;
      call->Finish(shell::ChooserAnswer());
      return;
    }
    started = true;
  });
  if (started)
    call_ = call;
  return started;
}

shell::ChooserAnswer PortalFileChooser::Answer() {
  if (!call_)
    return shell::ChooserAnswer();
  std::lock_guard<std::mutex> hold(call_->mutex);
  return call_->answer;
}

void PortalFileChooser::Close() {
  // Takes the call away from the chooser, so a second Close does nothing and Answer gives only a
  // default answer. The answer has to be read before Close.
  std::shared_ptr<Call> call = std::move(call_);
  if (!call)
    return;
  {
    std::lock_guard<std::mutex> hold(call->mutex);
    // The mutex settles a race with Finish: either the answer is already stored, or |done| is
    // cleared here and the event will not be set later.
    if (!call->done)
      return;  // Answered already.
    call->done = nullptr;
  }
  SessionBus::Get().Post([call](sd_bus*) {
    // The Response may have come between the unlock above and this task, and then there is no
    // request left to close.
    if (!call->bus)
      return;
    sd_bus_call_method_async(call->bus, nullptr, kService,
                             call->request_path.c_str(), kRequest, "Close",
                             nullptr, nullptr, "");
    call->Finish(shell::ChooserAnswer());
  });
}

}  // namespace dbus
}  // namespace platform
