#pragma once
// Whole reads and writes on a file descriptor, going on after a signal.
#include <cstddef>
#include <string>

namespace quarn {

// Appends everything up to the end of the input. False at the first read that fails.
bool read_all(int fd, std::string& bytes);

// Writes every byte, in pieces of at most 1 GiB. False at the first write that fails.
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace quarn
