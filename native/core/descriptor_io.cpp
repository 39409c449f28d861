/*
 * Loops over read and write until all bytes have moved, since one call may move fewer than asked.
 */
#include "core/descriptor_io.h"

#include <cerrno>
#include <unistd.h>

namespace quarn {

// After a failure the bytes read before it stay in the string.
bool read_all(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool write_all(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, next, size < (1u << 30) ? size : (1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After a short write, goes on from the first unsent byte.
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quarn
