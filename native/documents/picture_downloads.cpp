/*
 * Finds the user's Downloads folder and creates files in it without replacing anything already
 * there. Both savers walk the same numbered candidate names: a stat passes over names that are
 * visibly taken, and an exclusive open then claims the name, so the open and not the stat decides.
 * One saver writes bytes held in memory, the other copies a library file through a buffer. Names
 * are checked to be plain file names before they are joined to the folder.
 */
#include "documents/picture_downloads.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/descriptor_io.h"
#include "core/home_folder.h"
#include "library/library_files.h"

namespace quarn::picture_downloads {

namespace {

// Follows links, so a dangling link looks free here; the exclusive open still refuses it. Other
// stat failures also count as free and are left for the open to report.
bool can_stat(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::filesystem::path config_folder(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative value is ignored in favour of ~/.config.
    if (config && config[0] == '/') return config;
    return std::filesystem::path(home) / ".config";
}

// XDG_DOWNLOAD_DIR="$HOME/..." or an absolute path, as xdg-user-dirs writes it.
std::optional<std::filesystem::path> user_dirs_download(const std::string& home) {
    std::ifstream in(config_folder(home) / "user-dirs.dirs");
    std::string line;
    std::optional<std::filesystem::path> found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOWNLOAD_DIR=\"";
        auto start = line.find_first_not_of(" \t");
        // The key must be the first thing after any blanks, so a line commented out with "#" is
        // not taken.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        auto value = line.substr(start + key.size());
        auto end = value.find('"');
        if (end == std::string::npos) continue;
        value.resize(end);
        // Accepts "$HOME" alone or followed by "/", but not a longer name such as "$HOMEPAGE/x".
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            auto rest = value.substr(5);
            // Joined as strings: with home "/home/u" and "$HOME/Files", rest is "/Files" and the
            // result "/home/u/Files". The path operator would treat "/Files" as absolute and drop
            // the home folder. A later matching line replaces this one.
            found = std::filesystem::path(home + rest);
        } else if (!value.empty() && value[0] == '/') {
            found = std::filesystem::path(value);
        }
    }
    return found;
}

}  // namespace

std::optional<std::filesystem::path> downloads_folder() {
    auto home = home_folder();
    if (!home) return std::nullopt;
    if (auto folder = user_dirs_download(*home)) return folder;
    return std::filesystem::path(*home) / "Downloads";
}

std::string candidate_name(const std::string& name, std::uint64_t n) {
    if (n <= 1) return name;
    // Only the last dot counts: "chart.png" with n = 2 gives "chart 2.png", "a.tar.gz" gives
    // "a.tar 2.gz", and "notes" gives "notes 2".
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return name + " " + std::to_string(n);
    return name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot);
}

std::filesystem::path unused_path(const std::filesystem::path& folder, const std::string& name) {
    for (std::uint64_t n = 1;; ++n) {
        auto path = folder / candidate_name(name, n);
        // The name is not reserved, so something else may take it before the caller does. The two
        // writers below run their own loop for that reason.
        if (!can_stat(path)) return path;
    }
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& name,
                                             std::span<const std::uint8_t> bytes) {
    for (std::uint64_t n = 1;; ++n) {
        auto path = folder / candidate_name(name, n);
        if (can_stat(path)) continue;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            // Something of that name appeared since the look (a dangling link also lands here).
            if (errno == EEXIST) continue;
            // Any other failure, such as a missing folder, would recur for every candidate, so it
            // ends the loop instead of trying names forever.
            return error("Couldn't save the picture.");
        }
        bool written = write_all(fd, bytes.data(), bytes.size());
        // Some file systems report a failed write only at close, so its result counts too.
        if (::close(fd) != 0) written = false;
        if (!written) return error("Couldn't save the picture.");
        return path;
    }
}

Result<std::filesystem::path> save_library_file_to_downloads(const std::string& library_path, const std::string& name) {
    constexpr const char* kNotSaved = "Couldn't save the file to Downloads.";
    if (!library_files::is_plain_file_name(name)) return error("The file's name isn't a plain file name.");
    auto source = library_files::resolve(library_files::LibraryRoot::library, library_path);
    if (!source) return error(source.error());
    auto folder = downloads_folder();
    if (!folder) return error("Couldn't find the Downloads folder.");
    // Opened once, before any name is claimed, so a missing source leaves no empty file behind. A
    // name clash reads nothing from it, so the next candidate still starts at the first byte.
    int in = library_files::open_regular_file(*source);
    if (in < 0) return error("The file isn't there.");
    for (std::uint64_t n = 1;; ++n) {
        auto path = *folder / candidate_name(name, n);
        if (can_stat(path)) continue;
        int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) {
            ::close(in);
            return error(kNotSaved);
        }
        std::vector<char> buffer(256 * 1024);
        bool copied = true;
        for (;;) {
            ssize_t got = ::read(in, buffer.data(), buffer.size());
            // An interrupted read is retried; zero means the end of the file, and any other
            // negative result marks the copy as failed.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) copied = false;
            if (got <= 0) break;
            if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) {
                copied = false;
                break;
            }
        }
        ::close(in);
        if (::close(out) != 0) copied = false;
        // A partial copy is removed. The exclusive open created this name in this call, so it was
        // not a file the user already had.
        if (!copied) {
            ::unlink(path.c_str());
            return error(kNotSaved);
        }
        return path;
    }
}

Result<std::string> read_file_name(const Headers& headers) {
    auto name = library_files::header(headers, kFileNameHeader);
    if (!name) return name;
    if (!library_files::is_plain_file_name(*name)) return error("The picture's name isn't a plain file name.");
    return name;
}

Status save_picture_to_downloads(const Headers& headers, std::span<const std::uint8_t> bytes) {
    // The name and folder are settled before anything is created, so a bad header leaves nothing
    // on disk.
    auto name = read_file_name(headers);
    if (!name) return error(name.error());
    auto folder = downloads_folder();
    if (!folder) return error("Couldn't find the Downloads folder.");
    auto written = write_new_file(*folder, *name, bytes);
    if (!written) return error(written.error());
    return {};
}

}  // namespace quarn::picture_downloads
