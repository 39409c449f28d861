#pragma once
// Notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Each call waits at most five seconds for the service.
#include <cstdint>
#include <string>

#include "core/result.h"

namespace quarn::desktop_notifications {

// Shows a notification; gives the service's id for it.
Result<std::uint32_t> notify(const std::string& title, const std::string& body);

// Takes a shown notification away.
Status close(std::uint32_t id);

}  // namespace quarn::desktop_notifications
