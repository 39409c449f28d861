#pragma once
#include <cstddef>

namespace quarn {

// Writes every byte to the descriptor, in pieces of at most 1 GiB, going on after a signal.
// False at the first write that fails.
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace quarn
