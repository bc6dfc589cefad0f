// Where the pages' requests go and which servers they trust. Under
// QIRVO_CONNECT_TO the outside hosts are stand-ins on loopback; the view
// cannot be told where each host lives, so it is given the web proxy that
// variable names (its entry for webproxy.qirvo.net:3128). A server whose
// certificate the system does not trust is accepted when it chains to a
// certificate of QIRVO_CA_FILE for the host asked for.

#ifndef PLATFORM_WEBBROWSER_WEB_NETWORK_H_
#define PLATFORM_WEBBROWSER_WEB_NETWORK_H_

#include <string>

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitWebView WebKitWebView;

namespace webbrowser {

// "http://ADDRESS:PORT" of the proxy entry of a connect-to value; empty
// when it names none.
std::string WebProxyOf(const std::string& connect_to);

// Points the views' network at the proxy of the environment's connect-to
// value (or none) and fails loads on untrusted certificates. Called before
// each view is made, so the environment of that moment holds.
void ApplyNetworkSettings();

// |certificate| failed the system's check for |host|: true when it chains
// to QIRVO_CA_FILE's certificates and names |host|; then |view|'s context
// accepts it for that host from now on.
bool AcceptByCaFile(WebKitWebView* view,
                    GTlsCertificate* certificate,
                    const std::string& host);

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_WEB_NETWORK_H_
