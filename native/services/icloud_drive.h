#pragma once
// iCloud Drive: the application's container folder and download requests.
//
// Linux has no iCloud Drive. The container is absent unless the environment variable
// QUARN_ICLOUD_FOLDER names a folder, which then stands in for the container's
// Documents folder. The variable is read on every call.
#include <filesystem>
#include <optional>

#include "core/result.h"

namespace quarn::icloud_drive {

// The container's Documents folder, created with its parents; nothing when there is no
// container or the folder can't be created. Asks anew on every call.
std::optional<std::filesystem::path> container_folder();

// Asks the system to start downloading the item at an absolute path; returns once the
// request is accepted, without waiting for the download. The stand-in turns the placeholder
// ".<name>.icloud", whose bytes are the file's, into the file at once.
Status request_download(const std::filesystem::path& path);

}  // namespace quarn::icloud_drive
