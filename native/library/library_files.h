#pragma once
// Where the library lives on disk and how a page names a file in it: the library
// folder, the two file roots, root-relative path rules, whole-file writes, header
// reading, folder sizes and the listing filter, plus the library file commands.
// No state of its own; any thread may call these.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/headers.h"
#include "core/result.h"

namespace quarn::library_files {

using Bytes = std::vector<std::uint8_t>;

// The two file roots a command can name.
enum class LibraryRoot { library, icloud };

// A root in a JSON argument: exactly "library" or "icloud", or an object with exactly one
// such key whose value is null. Anything else gives nothing.
std::optional<LibraryRoot> read_library_root(const nlohmann::json& value);

// "$HOME/Quarn", created (with its parents) on every call.
Result<std::filesystem::path> library_folder();

// The library folder's path as text, bytes that are not UTF-8 replaced by U+FFFD.
Result<std::string> library_folder_path();

// The absolute path of a root-relative path. The path is checked first (a refused path
// creates no folder and asks no iCloud Drive), then appended to the root unchanged.
Result<std::filesystem::path> resolve(LibraryRoot root, std::string_view path);

// Temporary files of a whole-file write untouched this long were left by a write that
// was interrupted; the next successful write of the same target removes them. One age
// for every writer, so none removes a file that another is still writing.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Writes the bytes to a temporary ".partial" file beside the target and renames it over
// the target: a reader sees the whole old file or the whole new one. Then removes the
// target's stale temporary files.
Status write_whole_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
Status write_whole_file(const std::filesystem::path& target, std::string_view bytes);

// Creates a folder with all missing parents (mode 0777 less the umask). An existing
// folder is no failure; a file standing in its place is.
bool create_folders(const std::filesystem::path& folder);

// Removes the stale temporary files of every target in one folder (for folders whose
// targets are always new names, such as the browser-extension inbox).
void remove_stale_temporaries(const std::filesystem::path& folder);

// Removes the stale temporary files anywhere in a folder's tree; links are never followed.
void remove_stale_temporaries_below(const std::filesystem::path& folder);

// The same for the library folder, on a thread of its own, once per folder and process:
// run when a page opens the library, so that writes cut off by a crash or a kill leave
// nothing behind for longer than the stale age.
void sweep_library_folder_once(const std::filesystem::path& folder);

// Opens a file for reading without waiting (a FIFO would block the open) and refuses
// anything that is not a regular file. -1 on failure, with errno ENOENT for a missing path.
int open_regular_file(const std::filesystem::path& path);

// True when the name is one plain path component with no dot in front.
bool is_plain_file_name(std::string_view name);

// The percent-decoded value of a request header of a raw-body command.
Result<std::string> header(const Headers& headers, std::string_view name);

// Total bytes of the regular files in a folder tree, temporary ".partial" files left out;
// links are never followed. Never fails.
std::uint64_t folder_size(const std::filesystem::path& folder);

// The listing filter: true when a folder listing shows an entry of this name.
bool listing_shows(std::string_view name);

// Library file commands. `path` is root-relative, as the page sent it; errors repeat it.
Result<std::optional<std::string>> read_library_text(LibraryRoot root, const std::string& path);
Status write_library_text(LibraryRoot root, const std::string& path, std::string_view text);
Result<Bytes> read_library_bytes(LibraryRoot root, const std::string& path);
// Reads "x-quarn-root" and "x-quarn-path", then writes the body.
Status write_library_bytes(const Headers& headers, std::span<const std::uint8_t> body);
Result<std::vector<std::string>> list_library_folder(LibraryRoot root, const std::string& path);
Status remove_library_path(LibraryRoot root, const std::string& path);
Result<std::uint64_t> library_folder_size();

// iCloud Drive commands (the container folder comes from `icloud_drive`).
// The container's Documents folder as text, or nothing when iCloud Drive is unavailable.
std::optional<std::string> icloud_folder_path();
// Asks the system to download an item of the "icloud" root.
Status download_icloud_file(const std::string& path);

}  // namespace quarn::library_files
