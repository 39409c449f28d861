#include "services/icloud_drive.h"

#include <cstdlib>
#include <system_error>

#include "library/library_files.h"

namespace quarn::icloud_drive {

std::optional<std::filesystem::path> container_folder() {
    const char* folder = std::getenv("QUARN_ICLOUD_FOLDER");
    if (!folder || !*folder) return std::nullopt;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) return std::nullopt;
    if (!library_files::create_folders(path)) return std::nullopt;
    return path;
}

// The stand-in's placeholder ".<name>.icloud" holds the file's own bytes; a download request
// renames it to the file's name, as the system would once the download has finished. A file
// that is already there, or has no placeholder, leaves nothing to do.
Status request_download(const std::filesystem::path& path) {
    if (path.empty() || !path.is_absolute() || !path.has_filename()) return error("Couldn't find that file in iCloud Drive.");
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return {};
    std::filesystem::path placeholder = path.parent_path() / ("." + path.filename().string() + ".icloud");
    if (!std::filesystem::is_regular_file(placeholder, ec)) return {};
    std::filesystem::rename(placeholder, path, ec);
    if (ec) return error("iCloud Drive couldn't download that file yet.");
    return {};
}

}  // namespace quarn::icloud_drive
