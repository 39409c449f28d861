/*
 * Replaces the application folder with the contents of an archive and goes back to the old folder
 * if the swap fails. The archive is unpacked into a fresh sibling folder first, so the running
 * installation isn't touched until unpacking has succeeded. Then the current folder is renamed to
 * the backup and the new one renamed into its place. While unpacking, entry names are checked as
 * text, and symbolic links are collected in a map and walked in memory before each new one is
 * written.
 */
#include "updater/app_folder_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace quarn::app_folder_install {

namespace fs = std::filesystem;

namespace {

const std::string kEscaping = "The update's archive holds a file that would land outside Quarn's folder.";

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// The entry's name as a relative path inside the target, or nothing when it escapes.
std::optional<fs::path> inside(std::string_view name) {
    // Any ".." is refused, even in "a/../b", which would end up inside. "./a/./b" becomes "a/b",
    // and "./" becomes an empty path, which unpack skips. The map of links depends on this one
    // spelling for its keys.
    if (name.empty() || name.front() == '/') return std::nullopt;
    fs::path out;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return std::nullopt;
        if (part == "." || part.empty()) continue;
        out /= part;
    }
    return out;
}

// The links unpacked so far, by their path inside the target.
using Links = std::map<std::string, std::string>;

// Walks `target` from the folder `at` (plain names from the target's top), following the
// links unpacked so far as the system would; false when the walk leaves the target or
// follows too many links.
bool walk_stays_inside(const Links& links, std::vector<std::string>& at, std::string_view target, int& hops) {
    // `at` is both the starting folder and the result, so a caller can walk a link's folder first
    // and its target after. On false its contents mean nothing.
    if (target.empty() || target.front() == '/') return false;
    for (const auto& part : fs::path(target)) {
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            // For the link "lib/x" to "../../etc" the walk starts in "lib", the first ".." reaches
            // the top, and the second finds `at` empty and fails.
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        at.push_back(part.string());
        std::string joined;
        for (const auto& name : at) joined += (joined.empty() ? "" : "/") + name;
        auto link = links.find(joined);
        if (link == links.end()) continue;
        // The count is shared by the whole walk, recursion included, so links that lead to each
        // other in a circle end here.
        if (++hops > 40) return false;
        // The link's own name gives way to its destination before the walk goes on. A following
        // ".." then leaves the destination's folder, not the folder that holds the link.
        at.pop_back();
        if (!walk_stays_inside(links, at, link->second, hops)) return false;
    }
    return true;
}

// Whether every link, each read against all the others, points inside the target. A link
// unpacked later can change where an earlier one leads, so all are walked again each time.
bool links_stay_inside(const Links& links) {
    // Take "p" to "d/..": it stays inside while "d" is a plain folder. If a later entry makes "d"
    // a link to ".", the same walk climbs above the top and is refused.
    for (const auto& [path, target] : links) {
        std::vector<std::string> at;
        int hops = 0;
        // The link's own folder is reached through the links too.
        const std::string folder = fs::path(path).parent_path().string();
        if (!folder.empty() && !walk_stays_inside(links, at, folder, hops)) return false;
        if (!walk_stays_inside(links, at, target, hops)) return false;
    }
    return true;
}

// Eight characters from 0-9 and a-z; a draw of 12 gives 'c'. A name already in use isn't looked
// for here, but unpack refuses a folder that exists.
std::string random_suffix() {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 35);
    std::string s;
    for (int i = 0; i < 8; ++i) {
        int d = digit(rd);
        s += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return s;
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

}  // namespace

// "/opt/quarn" gives "/opt/quarn.previous". The path must have no trailing slash, because its
// filename would then be empty.
fs::path backup_of(const fs::path& app_folder) {
    return app_folder.parent_path() / (app_folder.filename().string() + ".previous");
}

Status check_writable(const fs::path& app_folder) {
    if (app_folder.empty() || !fs::is_directory(app_folder))
        return error("Quarn can't update itself: its app folder wasn't found.");
    // The parent must be writable because staging, backup and swap create or rename entries there.
    // The folder itself becomes the backup, whose contents the next install deletes.
    if (::access(app_folder.c_str(), W_OK) != 0 || ::access(app_folder.parent_path().c_str(), W_OK) != 0)
        return error("Quarn can't update itself here: its app folder can't be written.");
    return {};
}

// A failure can leave a partly filled `target` behind; removing it is the caller's task.
Status unpack(const fs::path& archive_path, const fs::path& target) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out) return error("The update couldn't be unpacked.");
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_zip(in.get());
    // Names are checked below and written under the target as absolute paths.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(in.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
        return error("The update's archive couldn't be read.");
    std::error_code ec;
    // Creation also yields false when the folder already exists, so an archive is never mixed into
    // existing files. Missing parents aren't created.
    if (!fs::create_directory(target, ec)) return error("The update couldn't be unpacked.");

    archive_entry* entry = nullptr;
    bool any = false;
    Links links;
    while (true) {
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return error("The update's archive is damaged.");
        const char* raw = archive_entry_pathname(entry);
        auto rel = inside(raw ? raw : "");
        if (!rel) return error(kEscaping);
        if (rel->empty()) continue;  // "./" itself
        auto type = archive_entry_filetype(entry);
        // Devices, pipes and sockets stop the whole update instead of being skipped.
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) return error(kEscaping);
        // A later entry of the same name replaces the earlier one.
        links.erase(rel->string());
        if (type == AE_IFLNK) {
            const char* to = archive_entry_symlink(entry);
            if (!to) return error(kEscaping);
            // emplace keeps an existing entry, so the erase above is what lets a repeated link
            // take its new target. The check runs before the link reaches the disk.
            links.emplace(rel->string(), to);
            if (!links_stay_inside(links)) return error(kEscaping);
        }
        if (const char* hard = archive_entry_hardlink(entry)) {
            auto hard_rel = inside(hard);
            if (!hard_rel || hard_rel->empty()) return error(kEscaping);
            // A hard link in an archive names another entry of it, so it gets the same check and
            // the same prefix as the entry's own path.
            archive_entry_set_hardlink(entry, (target / *hard_rel).c_str());
        }
        archive_entry_set_pathname(entry, (target / *rel).c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            std::cerr << "update unpack: " << archive_error_string(out.get()) << "\n";
            return error("The update couldn't be unpacked.");
        }
        if (archive_entry_size(entry) > 0 && type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // Each block carries its offset, so gaps in sparse files stay in place. Only
            // end-of-file is a proper end of the loop; any other code counts as damage.
            while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
                    return error("The update couldn't be unpacked.");
            }
            if (r != ARCHIVE_EOF) return error("The update's archive is damaged.");
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return error("The update couldn't be unpacked.");
        any = true;
    }
    // libarchive puts off some folder permissions and times until the close, so errors can still
    // appear here.
    if (archive_write_close(out.get()) != ARCHIVE_OK) return error("The update couldn't be unpacked.");
    if (!any) return error("The update's archive is empty.");
    return {};
}

Status install(const fs::path& app_folder, const fs::path& archive_path, const fs::path& executable) {
    if (auto writable = check_writable(app_folder); !writable) return writable;
    const fs::path parent = app_folder.parent_path();
    const std::string name = app_folder.filename().string();
    // Staged beside the app folder so that the later rename stays within one filesystem; a move
    // from elsewhere could fail.
    const fs::path staged = parent / ("." + name + ".update-" + random_suffix());
    if (auto unpacked = unpack(archive_path, staged); !unpacked) {
        remove_quietly(staged);
        return unpacked;
    }

    const fs::path backup = backup_of(app_folder);
    // An older backup must go first, since a folder can't be renamed onto one that isn't empty.
    // This waits until unpacking has succeeded, so a bad archive leaves that backup alone.
    remove_quietly(backup);
    std::error_code ec;
    fs::rename(app_folder, backup, ec);
    if (ec) {
        remove_quietly(staged);
        return error("Quarn couldn't set its current version aside.");
    }
    // Undoes the swap from either failure below. It needs the old folder to be at `backup`
    // already.
    auto restore = [&](const std::string& why) -> Status {
        std::error_code e;
        if (fs::exists(app_folder, e)) {
            const fs::path failed = parent / ("." + name + ".failed-" + random_suffix());
            // Renaming frees the app folder's name in one step, so the old version needn't wait
            // for a whole tree to be deleted.
            fs::rename(app_folder, failed, e);
            remove_quietly(failed);
        }
        fs::rename(backup, app_folder, e);
        remove_quietly(staged);
        // `e` holds the result of the rename from the backup, because remove_quietly uses an error
        // code of its own.
        if (e) return error("Quarn couldn't put its previous version back; it is kept as " + backup.string() + ".");
        return error(why);
    };
    fs::rename(staged, app_folder, ec);
    if (ec) return restore("Quarn couldn't move the new version into place.");
    // `executable` must be relative: joining an absolute path would discard `app_folder` and test
    // a file elsewhere.
    const fs::path exe = app_folder / executable;
    if (!fs::is_regular_file(exe, ec) || ::access(exe.c_str(), X_OK) != 0)
        return restore("The update's archive holds no Quarn app.");
    return {};
}

}  // namespace quarn::app_folder_install
