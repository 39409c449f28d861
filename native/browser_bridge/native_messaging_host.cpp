#include "browser_bridge/native_messaging_host.h"

#include <iostream>

namespace quarn::native_messaging_host {

int run() {
    std::cerr << "Quarn's browser bridge isn't available in this build yet.\n";
    return 1;
}

}  // namespace quarn::native_messaging_host
