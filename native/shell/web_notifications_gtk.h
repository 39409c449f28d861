#pragma once
// The web view's own Notification interface for the app's pages: permission is granted to
// the app origin, and a shown notification goes to the desktop's notification service
// when the view's window holds the notification grant (silently dropped otherwise).
#include <string>

#include <webkit2/webkit2.h>

namespace quarn::shell {

void grant_app_notifications(WebKitWebContext* context);

void route_web_notifications(WebKitWebView* view, const std::string& label);

}  // namespace quarn::shell
