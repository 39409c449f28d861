#include "browser_bridge/native_messaging_registration.h"

namespace quarn::native_messaging_registration {

void write_browser_manifests_detached() {}

}  // namespace quarn::native_messaging_registration
