/*
 * Configures the proxy and certificate policy of WebKit's default context from the environment,
 * and can admit a refused certificate for one host. ApplyNetworkSettings gets its proxy from
 * WebProxyOf and remembers the last one applied. Because the policy fails loads on certificate
 * errors, a caller can hand the refused certificate to AcceptByCaFile, then use AwaitNetwork and
 * NetworkHeard to learn when the network process has caught up.
 */
#include "web_network.h"

#include <stdlib.h>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace webbrowser {

namespace {

const char kConnectTo[] = "QIRVO_CONNECT_TO";
const char kCaFile[] = "QIRVO_CA_FILE";
// The entry that names the web proxy.
const char kWebProxyEntry[] = "webproxy.qirvo.net:3128:";

}  // namespace

std::string WebProxyOf(const std::string& connect_to) {
  size_t start = 0;
  while (start <= connect_to.size()) {
    size_t end = connect_to.find(',', start);
    if (end == std::string::npos)
      end = connect_to.size();
    std::string entry = connect_to.substr(start, end - start);
    // For the last entry, end is the text's size, so this moves start past it and ends the loop.
    start = end + 1;
    if (entry.compare(0, sizeof(kWebProxyEntry) - 1, kWebProxyEntry) != 0)
      continue;
    // ADDRESS:PORT, the address perhaps "[v6]".
    std::string target = entry.substr(sizeof(kWebProxyEntry) - 1);
    // The last colon is the one before the port, since a v6 address has colons of its own:
    // "[::1]:8080" splits before 8080.
    size_t colon = target.rfind(':');
    // A target without an address, or without a port made only of digits, is skipped, and a later
    // entry may still match.
    if (colon == std::string::npos || colon == 0 ||
        colon + 1 == target.size() ||
        target.find_first_not_of("0123456789", colon + 1) !=
            std::string::npos) {
      continue;
    }
    return "http://" + target;
  }
  return std::string();
}

void ApplyNetworkSettings() {
  // Set once per value: each change travels to the network process.
  static bool set = false;
  static std::string applied;
  const char* value = getenv(kConnectTo);
  std::string proxy = value ? WebProxyOf(value) : std::string();
  // An empty applied value alone cannot tell "no proxy" from "never called". Without the set flag,
  // a first call with no proxy would return here before the TLS policy was set.
  if (set && applied == proxy)
    return;
  set = true;
  applied = proxy;
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(
      webkit_web_context_get_default());
  webkit_website_data_manager_set_tls_errors_policy(
      data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // Also reached when an earlier call had set a proxy and the variable has since gone, so the
  // default mode must be restored explicitly.
  if (proxy.empty()) {
    webkit_website_data_manager_set_network_proxy_settings(
        data, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
    return;
  }
  // Pages of this machine stay direct.
  const char* const kDirect[] = {"localhost", "127.0.0.0/8", "::1", nullptr};
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new(proxy.c_str(), kDirect);
  webkit_website_data_manager_set_network_proxy_settings(
      data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

bool AcceptByCaFile(WebKitWebView* view,
                    GTlsCertificate* certificate,
                    const std::string& host) {
  const char* file = getenv(kCaFile);
  if (!file || !*file || !certificate || host.empty())
    return false;
  GError* error = nullptr;
  GTlsDatabase* authorities = g_tls_file_database_new(file, &error);
  if (!authorities) {
    g_clear_error(&error);
    return false;
  }
  // Creating the address makes no connection; it carries the host name that the certificate is
  // checked against.
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
  GTlsCertificateFlags flags = g_tls_database_verify_chain(
      authorities, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
      identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
  // Each problem found, such as an unknown authority, a different host name or an expired date,
  // sets a flag, so only zero flags without an error count as trusted.
  bool trusted = !error && flags == 0;
  g_clear_error(&error);
  g_object_unref(identity);
  g_object_unref(authorities);
  if (trusted) {
    // The exception covers this certificate for this host; another certificate from the same host
    // is still refused.
    webkit_web_context_allow_tls_certificate_for_host(
        webkit_web_view_get_context(view), certificate, host.c_str());
  }
  return trusted;
}

void AwaitNetwork(WebKitWebView* view,
                  GCancellable* cancellable,
                  void (*done)(GObject*, GAsyncResult*, void*),
                  void* data) {
  // A question the network process answers, sent on the same connection
  // as what went before it: its answer comes after those were handled.
  webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(
                                        webkit_web_view_get_context(view)),
                                    WEBKIT_WEBSITE_DATA_COOKIES, cancellable,
                                    done, data);
}

bool NetworkHeard(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GList* records = webkit_website_data_manager_fetch_finish(
      WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
  // The records themselves are not used, only the fact that an answer came. On an error the list
  // is null, which g_list_free_full accepts.
  g_list_free_full(records,
                   reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  // Any other error still means the network went on past the question.
  bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  // Cleared only after the match above has read it. With no error at all the match is false, so a
  // normal answer counts as heard.
  g_clear_error(&error);
  return !cancelled;
}

}  // namespace webbrowser
