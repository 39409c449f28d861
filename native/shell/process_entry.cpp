#include "shell/process_entry.h"

#include <string>

#include "core/text.h"

namespace quarn::process_entry {

bool is_host_mode(int argc, char** argv) {
    // argv[0] is the program path and never takes part.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string text = utf8_lossy(argv[i]);
        if (text.starts_with(kExtensionOriginPrefix)) return true;
    }
    return false;
}

}  // namespace quarn::process_entry
