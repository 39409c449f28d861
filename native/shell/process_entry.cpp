#include "shell/process_entry.h"

#include <string_view>

namespace quarn::process_entry {

bool is_host_mode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("chrome-extension://")) return true;
    return false;
}

}  // namespace quarn::process_entry
