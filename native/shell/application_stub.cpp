// Stand-in until the window shell is built.
#include <iostream>

#include "shell/application.h"

namespace quarn::shell {

int run_application(int, char**) {
    std::cerr << "Quarn's window shell isn't part of this build yet.\n";
    return 1;
}

}  // namespace quarn::shell
