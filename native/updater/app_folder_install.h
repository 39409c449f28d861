#pragma once
// Replacing the installed application folder with a release archive: unpacked into a
// sibling temporary folder (entries that would land outside it are refused), swapped in by
// rename with the old folder kept as "<name>.previous", and put back on any failure.
#include <filesystem>
#include <string>

#include "core/result.h"

namespace quarn::app_folder_install {

// Whether the folder and the folder holding it can be written: an update needs both.
Status check_writable(const std::filesystem::path& app_folder);

// Unpacks a tar or zip archive (any compression libarchive reads) into `target`, which must
// not exist yet; refuses absolute names, "..", links pointing out and special files.
Status unpack(const std::filesystem::path& archive, const std::filesystem::path& target);

// Installs the archive in place of `app_folder`; the new folder must hold `executable` (a
// path relative to the folder) as an executable file, else the old folder is restored.
Status install(const std::filesystem::path& app_folder, const std::filesystem::path& archive,
               const std::filesystem::path& executable);

// The backup that an install leaves beside the folder.
std::filesystem::path backup_of(const std::filesystem::path& app_folder);

}  // namespace quarn::app_folder_install
