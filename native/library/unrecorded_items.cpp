/*
 * Deletes subfolders that hold no item.json and have not changed for a given age. One pass over
 * the directory collects their names, with newest_change dating each tree, and removal starts
 * after that pass has ended. An entry that can't be examined or opened counts as changed now,
 * which keeps its folder for any positive age.
 */
#include "library/unrecorded_items.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/library_files.h"

namespace quarn::unrecorded_items {

namespace {

// The newest modification time of the folder and everything in it, without following links.
std::time_t newest_change(int parent, const char* name, int depth = 0) {
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ::time(nullptr);
    std::time_t newest = st.st_mtim.tv_sec;
    if (!S_ISDIR(st.st_mode)) return newest;
    // Deeper than any item folder goes: counted as changed now, so it is kept.
    if (depth > 8) return ::time(nullptr);
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ::time(nullptr);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return ::time(nullptr);
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entry_name = entry->d_name;
        if (entry_name == "." || entry_name == "..") continue;
        // Writing to an existing file changes its own time but not its folder's, so the whole tree
        // is searched: a folder dated 100 with a file dated 250 gives 250.
        newest = std::max(newest, newest_change(::dirfd(dir), entry->d_name, depth + 1));
    }
    ::closedir(dir);
    return newest;
}

}  // namespace

std::uint64_t remove_unrecorded_item_folders(const std::filesystem::path& items, std::chrono::seconds age) {
    int fd = ::open(items.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const std::time_t now = ::time(nullptr);
    // Names are copied, because readdir may reuse its entry, and removed later, so the directory
    // doesn't change while it is read.
    std::vector<std::string> abandoned;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || name.starts_with('.')) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        struct stat record {};
        const std::string record_path = std::string(name) + "/item.json";
        // Only a definite "no such entry" counts as missing; a refused access keeps the folder. A
        // link named item.json counts as a record, wherever it points.
        if (::fstatat(::dirfd(dir), record_path.c_str(), &record, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
        // With an age of 3600, a change 3599 seconds ago keeps the folder and one 3600 seconds ago
        // doesn't. A time in the future keeps it too.
        if (now - newest_change(::dirfd(dir), entry->d_name) < age.count()) continue;
        abandoned.emplace_back(name);
    }
    ::closedir(dir);
    std::uint64_t removed = 0;
    for (const auto& name : abandoned) {
        // remove_all never follows a link, the folder itself included.
        std::error_code ec;
        std::filesystem::remove_all(items / name, ec);
        // A failed removal isn't counted and doesn't stop the others.
        if (!ec) ++removed;
    }
    return removed;
}

Result<std::uint64_t> sweep_unrecorded_item_folders() {
    auto folder = library_files::library_folder();
    if (!folder) return error(folder.error());
    return remove_unrecorded_item_folders(*folder / "items");
}

}  // namespace quarn::unrecorded_items
