#pragma once
// Who the application is to the system: secret-store service name, folder names,
// and the browsers' native-messaging host name.
namespace quarn {

// Reverse-domain identifier: lower-case letters, digits, "_" and "." only.
inline constexpr const char* kApplicationIdentifier = "app.quarn.desktop";

}  // namespace quarn
