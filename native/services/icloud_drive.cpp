#include "services/icloud_drive.h"

#include <cstdlib>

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

Status request_download(const std::filesystem::path& path) {
    if (path.empty() || !path.is_absolute()) return error("Couldn't find that file in iCloud Drive.");
    // The stand-in keeps every file local, so a request has nothing to fetch.
    return {};
}

}  // namespace quarn::icloud_drive
