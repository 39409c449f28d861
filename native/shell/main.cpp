// Process entry.
#include <iostream>

int main(int, char**) {
    std::cerr << "quarn: the window shell is not part of this build yet.\n";
    return 1;
}
