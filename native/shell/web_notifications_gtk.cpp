/*
 * Grants the app origin permission to notify and passes notifications from web views on to the
 * desktop service. A context is set up once by grant_app_notifications, while
 * route_web_notifications connects each view and settles its window's grant at that moment. Text
 * is copied out of WebKit's object and sent through a shared worker pool.
 */
#include "shell/web_notifications_gtk.h"

#include "config/app_config.h"
#include "config/capabilities.h"
#include "core/worker_pool.h"
#include "services/desktop_notifications.h"

namespace quarn::shell {

namespace {

void initialize(WebKitWebContext* context) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(app_config::kAppOrigin);
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    // Frees the list nodes only, so the origin is released separately.
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
}

WorkerPool& notifier() {
    static WorkerPool pool(1);
    return pool;
}

}  // namespace

void grant_app_notifications(WebKitWebContext* context) {
    // Set at once, and again whenever WebKit asks through the signal.
    initialize(context);
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(+[](WebKitWebContext* c, gpointer) { initialize(c); }), nullptr);
}

void route_web_notifications(WebKitWebView* view, const std::string& label) {
    const bool granted = !capabilities::check("shell:notification.notify", label).empty();
    g_signal_connect(view, "show-notification",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNotification* n, gpointer granted) -> gboolean {
                         // TRUE tells WebKit the notification is handled, so a window without the
                         // grant shows nothing at all.
                         if (!GPOINTER_TO_INT(granted)) return TRUE;
                         const char* title = webkit_notification_get_title(n);
                         const char* body = webkit_notification_get_body(n);
                         // Copied because the job may run after WebKit has released the
                         // notification.
                         std::string t = title ? title : "";
                         std::string b = body ? body : "";
                         notifier().post([t = std::move(t), b = std::move(b)] {
                             (void)desktop_notifications::notify(t, b);
                         });
                         return TRUE;
                     }),
                     GINT_TO_POINTER(granted ? 1 : 0));
}

}  // namespace quarn::shell
