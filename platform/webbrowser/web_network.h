// Where the pages' requests go and which servers they trust. Under
// QIRVO_CONNECT_TO the outside hosts are stand-ins on loopback; the view
// cannot be told where each host lives, so it is given the web proxy that
// variable names (its entry for webproxy.qirvo.net:3128). A server whose
// certificate the system does not trust is accepted when it chains to a
// certificate of QIRVO_CA_FILE for the host asked for.

#ifndef PLATFORM_WEBBROWSER_WEB_NETWORK_H_
#define PLATFORM_WEBBROWSER_WEB_NETWORK_H_

#include <string>

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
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

// Calls |done| with |data| once the network process of |view|'s context
// has taken what it was told before, such as a certificate accepted above:
// it hears that apart from the pages' requests, and a load asked for right
// after it can reach it first on a busy machine. |done| passes its
// arguments to NetworkHeard, which is false when |cancellable| dropped the
// wait (|data| may be gone then).
void AwaitNetwork(WebKitWebView* view,
                  GCancellable* cancellable,
                  void (*done)(GObject*, GAsyncResult*, void*),
                  void* data);
bool NetworkHeard(GObject* source, GAsyncResult* result);

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_WEB_NETWORK_H_
