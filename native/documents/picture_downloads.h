#pragma once
// Pictures made in the page, and library files, saved into the user's Downloads folder under a
// free name.
// A file is always created new: an existing file, folder or link is never written through.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/headers.h"
#include "core/result.h"

namespace quarn::picture_downloads {

inline constexpr const char* kFileNameHeader = "x-quarn-file-name";

// The XDG download folder ($XDG_CONFIG_HOME/user-dirs.dirs), else the home folder's
// "Downloads"; none without a home folder. Never created here.
std::optional<std::filesystem::path> downloads_folder();

// The candidate names for a wished name: n == 1 is the name itself, then "<stem> n.<ext>"
// with the extension after the last ".".
std::string candidate_name(const std::string& name, std::uint64_t n);

// The first candidate that does not exist (anything that can be stat'ed, links followed,
// counts as taken).
std::filesystem::path unused_path(const std::filesystem::path& folder, const std::string& name);

// Creates the first free candidate exclusively (no link followed) and writes the bytes
// into it; a clash with a file that appeared meanwhile moves on to the next candidate.
// Answers the path written.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& name,
                                             std::span<const std::uint8_t> bytes);

// A library file copied into the Downloads folder under the first free candidate of `name`,
// read and written a piece at a time. Answers the path written.
Result<std::filesystem::path> save_library_file_to_downloads(const std::string& library_path, const std::string& name);

// The command's checks in order: the name header, a plain name, the Downloads folder.
Result<std::string> read_file_name(const Headers& headers);
Status save_picture_to_downloads(const Headers& headers, std::span<const std::uint8_t> bytes);

}  // namespace quarn::picture_downloads
