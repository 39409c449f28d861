/*
 * Sends notifications to the desktop's notification service over D-Bus and takes them away again
 * by id. Both public functions build a parameter tuple and hand it to call, which opens a
 * connection, waits for the answer and drops the connection. The id that notify returns is what
 * close expects. Any failure below arrives as a null answer and becomes one fixed sentence,
 * without the D-Bus error.
 */
#include "services/desktop_notifications.h"

#include <gio/gio.h>

#include "config/app_config.h"
#include "core/app_identity.h"

namespace quarn::desktop_notifications {

namespace {

constexpr int kTimeLimitMs = 5000;
const char* kUnavailable = "Quarn couldn't show the notification.";

// A connection of its own per call: the session bus may change between calls (tests).
GDBusConnection* session_bus() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return nullptr;
    // The message bus flag makes GLib register with the bus on connecting, which a bus requires
    // before it passes on calls.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return bus;
}

// Takes over the floating parameters on both paths. Returns an answer the caller must unref, or
// null when there is no bus, the service reports an error, the time runs out or the answer does
// not match the reply type.
GVariant* call(const char* method, GVariant* parameters, const GVariantType* reply) {
    GDBusConnection* bus = session_bus();
    if (!bus) {
        // The call that would have consumed the floating value is not made, so it is sunk and
        // released here.
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                   "org.freedesktop.Notifications", method, parameters, reply,
                                                   G_DBUS_CALL_FLAGS_NONE, kTimeLimitMs, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return answer;
}

}  // namespace

// Both strings must be valid UTF-8, as GVariant requires of its strings.
Result<std::uint32_t> notify(const std::string& title, const std::string& body) {
    const auto& identity = app_config::configuration().identity;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kApplicationIdentifier));
    // The arguments must match the signature in order and width: 0u replaces no earlier
    // notification and -1 leaves the display time to the service. Passing the builders ends them,
    // so they need no clearing.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", identity.product_name.c_str(), 0u, kApplicationIdentifier,
                                         title.c_str(), body.c_str(), &actions, &hints, -1);
    GVariant* answer = call("Notify", parameters, G_VARIANT_TYPE("(u)"));
    if (!answer) return error(kUnavailable);
    guint32 id = 0;
    g_variant_get(answer, "(u)", &id);
    g_variant_unref(answer);
    return static_cast<std::uint32_t>(id);
}

Status close(std::uint32_t id) {
    // A null reply type accepts any answer; only its arrival matters.
    GVariant* answer = call("CloseNotification", g_variant_new("(u)", id), nullptr);
    if (!answer) return error("Quarn couldn't take the notification away.");
    g_variant_unref(answer);
    return {};
}

}  // namespace quarn::desktop_notifications
