/*
 * Turns root-relative paths into absolute ones under the library folder or the iCloud Drive
 * container, and reads, writes, lists, measures and removes what they name. Commands that take a
 * path send it through resolve or resolve_for_removal before touching the disk. Writes meet in
 * write_whole_file, which fills a uniquely named .partial file beside the target and renames it
 * into place. The names built by temporary_prefix and temporary_name must keep the shape that
 * is_unique_suffix and the cleanup functions recognise, so change them together. Between calls it
 * keeps a name counter, per-thread random generators and the set of folders already swept.
 */
#include "library/library_files.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptor_io.h"
#include "core/home_folder.h"
#include "core/text.h"
#include "services/icloud_drive.h"

namespace quarn::library_files {

namespace {

constexpr const char* kOutside = "That path is outside the library.";

// True when every component of the path is a plain name. A NUL byte is refused too:
// the system would cut the path there, after the check.
bool is_inside_root(std::string_view path) {
    // The check is on the text alone, piece by piece: "a/../b" and "./a" are refused, while
    // "a//b", "a/./b" and "a/" pass. The empty path passes too and means the root itself, which is
    // why resolve_for_removal tests for it separately.
    if (path.find('\0') != std::string_view::npos) return false;
    if (path.starts_with('/')) return false;
    bool first = true;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last piece, as in "a/", still gets its turn; start
    // then becomes size + 1 and ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        if (!piece.empty()) {
            if (piece == "..") return false;
            if (piece == "." && first) return false;
            first = false;
        }
        start = end + 1;
    }
    return true;
}

std::string without_trailing_separators(const std::string& text) {
    auto last = text.find_last_not_of('/');
    // Text made only of separators stands for the filesystem root, so "///" becomes "/" and not an
    // empty path; empty text stays empty.
    if (last == std::string::npos) return text.empty() ? text : std::string("/");
    return text.substr(0, last + 1);
}

// FNV-1a: a stable short stand-in for a name too long to carry a suffix.
std::string name_digest(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    // Sixteen hexadecimal digits and the closing NUL. The zero padding matters:
    // remove_stale_temporaries_in expects the dash after the digest at index 17 of the file name.
    char text[17];
    std::snprintf(text, sizeof text, "%016lx", static_cast<unsigned long>(h));
    return text;
}

// The start of every temporary name of the target `name`: "<name>." or, for a name too
// long to carry the suffix, ".<digest of name>-".
std::string temporary_prefix(const std::string& name) {
    // The 52 bytes leave room for the longest suffix: a dot, 8 digits of process id, 16 of
    // counter, 8 of random, two dashes and ".partial" come to 43. With a NAME_MAX of 255, names up
    // to 203 bytes are kept whole and longer ones are replaced by their digest.
    if (name.size() + 52 <= NAME_MAX) return name + ".";
    return "." + name_digest(name) + "-";
}

// A temporary name of our own beside the target, so two writers of one file never share
// one: the prefix, "<pid>-<counter>-<random>" in hexadecimal and ".partial", which
// listings hide.
std::string temporary_name(const std::string& name, const std::string& parent) {
    // The counter is shared by all threads, so it is atomic; the generator isn't safe to share, so
    // each thread seeds its own.
    static std::atomic<std::uint64_t> counter{0};
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char unique[64];
    // The random part is padded to exactly 8 digits because is_unique_suffix accepts no other
    // length there.
    std::snprintf(unique, sizeof unique, "%lx-%lx-%08lx", static_cast<unsigned long>(::getpid()),
                  static_cast<unsigned long>(counter.fetch_add(1) + 1),
                  static_cast<unsigned long>(random() & 0xffffffffu));
    // For a parent of "/" the folder part is left empty, which gives "/name" and not "//name".
    return (parent == "/" ? std::string() : parent) + "/" + temporary_prefix(name) + unique + ".partial";
}

// True for "<hex>-<hex>-<8 hex>.partial", the part of a temporary name after its prefix.
bool is_unique_suffix(std::string_view rest) {
    if (!rest.ends_with(".partial")) return false;
    rest.remove_suffix(8);
    // After the ending is cut off, "4d2-1-0000beef" has two dashes and a last run of 8, so it
    // passes. An empty run before a dash fails, and so do capital letters, which "%lx" doesn't
    // write.
    int dashes = 0;
    std::size_t run = 0;
    for (char c : rest) {
        if (c == '-') {
            if (run == 0) return false;
            ++dashes;
            run = 0;
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            ++run;
        } else {
            return false;
        }
    }
    return dashes == 2 && run == 8;
}

// Removes the temporary files in `folder` that interrupted writes left behind: those of
// the target `name` (every target when empty), regular files untouched for the stale age.
void remove_stale_temporaries_in(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = name.empty() ? std::string() : temporary_prefix(name);
    const std::int64_t now = ::time(nullptr);
    // The age is in minutes and file times are compared in seconds, so 10 minutes becomes 600. A
    // file whose time lies in the future gives a negative age and stays.
    const std::int64_t stale_seconds = std::chrono::seconds(kStaleTemporaryAge).count();
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entry_name = entry->d_name;
        if (!entry_name.ends_with(".partial")) continue;
        if (!prefix.empty()) {
            // The prefix alone isn't enough: cleaning up for "a.txt" also meets
            // "a.txt.bak.4d2-1-0000beef.partial", which belongs to the target "a.txt.bak". Its
            // rest starts with "bak.", which isn't hexadecimal, so it is left alone.
            if (!entry_name.starts_with(prefix) || !is_unique_suffix(entry_name.substr(prefix.size()))) continue;
        } else {
            // Any target: "<name>.<unique>" or ".<digest>-<unique>".
            auto dot = entry_name.rfind('.', entry_name.size() - 9);
            // The search for the dot starts just before the one in ".partial". For a file called
            // just ".partial" that start wraps round to the largest value, the dot is found at 0,
            // and the test for a dot above 0 turns it away.
            bool named = dot != std::string_view::npos && dot > 0 && is_unique_suffix(entry_name.substr(dot + 1));
            // A digest prefix is 18 bytes long: the dot, 16 digits and the dash at index 17. The
            // unique part therefore starts at 18.
            bool digested = entry_name.size() > 18 && entry_name[0] == '.' && entry_name[17] == '-' &&
                            is_unique_suffix(entry_name.substr(18));
            if (!named && !digested) continue;
        }
        struct stat st {};
        // The status is that of the entry itself, so a link with a matching name isn't a regular
        // file and is kept.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - static_cast<std::int64_t>(st.st_mtim.tv_sec) >= stale_seconds) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Flushes the folder's own entries, so that a rename in it lasts through a power loss. It is best
// effort: a failure isn't reported, since the file is already in place by then.
void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Lets read_library_text answer "no such file" without an error, while other failures stay errors.
enum class ReadFailure { none, missing, other };

// Reads a whole file. `missing` when the file or a folder on its way is absent.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, ReadFailure& failure) {
    int fd = open_regular_file(path);
    if (fd < 0) {
        // errno must be read before any other call can change it. Only ENOENT counts as missing; a
        // folder or FIFO at the path arrives as EINVAL and so counts as other.
        failure = errno == ENOENT ? ReadFailure::missing : ReadFailure::other;
        return std::nullopt;
    }
    failure = ReadFailure::other;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The size is only a hint that saves reallocations; how much is read is up to read_all.
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    bool read = read_all(fd, bytes);
    ::close(fd);
    if (!read) return std::nullopt;
    failure = ReadFailure::none;
    return bytes;
}

// The value of one hexadecimal digit in either case, or -1 for any other character; header uses
// the -1 to tell a real escape from a plain percent sign.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Size of the folder open at `fd`; takes ownership of `fd`.
// Removes every stale temporary file in the open folder's tree (links never followed) and
// closes the folder.
void sweep_open_folder(int fd, std::int64_t now, std::int64_t stale_seconds) {
    DIR* dir = ::fdopendir(fd);
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours and must be closed here. The same holds in size_of_open_folder.
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;
        // Some filesystems don't report entry types, so an unknown entry is simply tried as a
        // folder. If the open fails it falls through to the file checks, where anything but a
        // regular file is dropped.
        if (type == DT_DIR || type == DT_UNKNOWN) {
            int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                // The child descriptor now belongs to the recursive call. One folder stays open
                // for each level of depth.
                sweep_open_folder(child, now, stale_seconds);
                continue;
            }
        }
        // Here the ending and the age decide; the unique part of the name isn't examined as it is
        // in remove_stale_temporaries_in.
        if (!name.ends_with(".partial")) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - static_cast<std::int64_t>(st.st_mtim.tv_sec) >= stale_seconds) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Adds up file lengths, not disk blocks, and takes ownership of the descriptor. Entries that
// vanish or can't be opened during the walk count as nothing, so the total is a best effort.
std::uint64_t size_of_open_folder(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::uint64_t total = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        unsigned char type = entry->d_type;
        struct stat st {};
        bool have_status = false;
        // Regular files need the status for their size and unknown entries for their type; known
        // folders skip the call.
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            have_status = true;
            if (type == DT_UNKNOWN) {
                if (S_ISDIR(st.st_mode)) type = DT_DIR;
                else if (S_ISREG(st.st_mode)) type = DT_REG;
                else continue;
            }
        }
        if (type == DT_DIR) {
            // O_NOFOLLOW makes the open fail if the folder was swapped for a link after it was
            // listed, so the walk stays inside the tree.
            int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) total += size_of_open_folder(child);
        } else if (type == DT_REG && have_status && S_ISREG(st.st_mode) && !std::string_view(name).ends_with(".partial")) {
            // A temporary file is a write under way or one that was cut off: no file of the library.
            total += static_cast<std::uint64_t>(st.st_size);
        }
    }
    ::closedir(dir);
    return total;
}

// The path's plain names joined by single separators, so that every spelling of one
// folder ("items", "items/", "items/.", "items//") names it the same way; "" for the root.
std::string canonical_path(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        // Drops empty and "." pieces, so "items//a/./b/" becomes "items/a/b". A ".." would be kept
        // as it is, so callers must run is_inside_root first.
        if (!piece.empty() && piece != ".") {
            if (!out.empty()) out += '/';
            out += piece;
        }
        start = end + 1;
    }
    return out;
}

Result<std::filesystem::path> resolve_for_removal(LibraryRoot root, const std::string& path) {
    if (!is_inside_root(path)) return error(kOutside);
    // The root folder itself, however it is spelled, is never removed.
    std::string canonical = canonical_path(path);
    if (canonical.empty()) return error(kOutside);
    // The canonical form has no trailing separator. With one, lstat in remove_library_path would
    // follow a link to the folder behind it; without it, the link itself is examined and removed.
    return resolve(root, canonical);
}

}  // namespace

int open_regular_file(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    // The check is made on the open descriptor and not on the path, so the file that was checked
    // is the file that gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself. A value other than ENOENT keeps
        // callers from taking a folder or device for a missing file.
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes for any later use.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void remove_stale_temporaries_below(const std::filesystem::path& folder) {
    // The starting folder may itself be a link, as O_NOFOLLOW isn't given here; below it, links
    // aren't entered.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sweep_open_folder(fd, ::time(nullptr), std::chrono::seconds(kStaleTemporaryAge).count());
}

void sweep_library_folder_once(const std::filesystem::path& folder) {
    static std::mutex swept_mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(swept_mutex);
        // The folder is marked before the sweep starts, so of two threads arriving together only
        // one goes on. The mark stays even if no thread can be started.
        if (!swept.insert(folder.string()).second) return;
    }
    try {
        // The thread is detached and may outlive the caller, so it holds its own copy of the path.
        std::thread([folder] { remove_stale_temporaries_below(folder); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the next start sweeps.
    }
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
    // An empty name asks for the temporaries of every target in the folder, but still only those
    // with a full unique part.
    remove_stale_temporaries_in(without_trailing_separators(folder.string()), std::string());
}

std::optional<LibraryRoot> read_library_root(const nlohmann::json& value) {
    auto from_name = [](const std::string& name) -> std::optional<LibraryRoot> {
        if (name == "library") return LibraryRoot::library;
        if (name == "icloud") return LibraryRoot::icloud;
        return std::nullopt;
    };
    if (value.is_string()) return from_name(value.get_ref<const std::string&>());
    // The size test comes first because begin() may only be read on an object that has an entry.
    // {"icloud": null} gives the iCloud root; {"icloud": 1} gives nothing.
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) return from_name(value.begin().key());
    return std::nullopt;
}

bool create_folders(const std::filesystem::path& folder) {
    std::string path = without_trailing_separators(folder.string());
    if (path.empty()) return false;
    if (is_folder(path)) return true;
    auto slash = path.find_last_of('/');
    // Parents come first: for "/a/b" the call for "/a" runs before "b" is made. A slash at index 0
    // means the parent is the filesystem root, which needs no creating, and a bare name has no
    // parent to create.
    if (slash != std::string::npos && slash > 0 && !create_folders(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    // Another thread or process may have made the folder since the check above, which is as good
    // as making it here; a file of that name isn't.
    return errno == EEXIST && is_folder(path);
}

Result<std::filesystem::path> library_folder() {
    auto home = home_folder();
    if (!home) return error("Couldn't find your home folder.");
    std::filesystem::path folder = std::filesystem::path(*home) / "Quarn";
    if (!create_folders(folder)) return error("Couldn't create the Quarn folder.");
    return folder;
}

Result<std::string> library_folder_path() {
    auto folder = library_folder();
    if (!folder) return error(folder.error());
    // For display: once bytes have been replaced, this text no longer leads back to the folder, so
    // file access uses library_folder.
    return utf8_lossy(folder->native());
}

Result<std::filesystem::path> resolve(LibraryRoot root, std::string_view path) {
    if (!is_inside_root(path)) return error(kOutside);
    std::filesystem::path folder;
    if (root == LibraryRoot::library) {
        auto found = library_folder();
        if (!found) return error(found.error());
        folder = std::move(*found);
    } else {
        auto found = icloud_drive::container_folder();
        if (!found) return error("iCloud Drive isn't available on this device.");
        folder = std::move(*found);
    }
    std::string text = without_trailing_separators(folder.native());
    // Exactly one separator goes between root and path, and a root of "/" already ends in it. The
    // empty path gives the root folder with a trailing separator.
    if (text != "/") text += "/";
    text += path;
    return std::filesystem::path(std::move(text));
}

Status write_whole_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    const std::string& text = target.native();
    std::string trimmed = without_trailing_separators(text);
    auto slash = trimmed.find_last_of('/');
    // A bare name such as "a.txt" is refused, since the temporary file and the folder flush both
    // need a folder.
    if (slash == std::string::npos || trimmed == "/") return error("That path has no folder.");
    std::string parent = slash == 0 ? std::string("/") : trimmed.substr(0, slash);
    if (!create_folders(parent)) return error("Couldn't create the folder.");

    std::string temporary;
    int fd = -1;
    const std::string name = trimmed.substr(slash + 1);
    // Only a name that is already taken is worth another try, with a fresh name each time; other
    // failures would just repeat, so they end the loop at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporary_name(name, parent);
        // O_EXCL ensures that an existing file or link is never opened. The file is new, so its
        // mode comes from 0666 and the umask, not from the file it will replace.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return error("Couldn't save the file.");
    // Flushed before the rename, so a power loss can't leave an empty target behind.
    bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Some filesystems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(temporary.c_str());
        return error("Couldn't save the file.");
    }
    // Both names are in one folder, so this stays on one filesystem and replaces the target in a
    // single step. A link at the target is replaced, not written through.
    if (::rename(temporary.c_str(), text.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return error("Couldn't finish saving the file.");
    }
    // The earlier fsync covered the file's contents; this one covers its new name, so it has to
    // come after the rename.
    sync_folder(parent);
    // A temporary file left under the older single name by an interrupted write goes too.
    ::unlink((text + ".partial").c_str());
    // Our own temporary has been renamed away by now, and those of other active writers are
    // protected by their age.
    remove_stale_temporaries_in(parent, name);
    return {};
}

Status write_whole_file(const std::filesystem::path& target, std::string_view bytes) {
    return write_whole_file(target,
                            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    // The length of 3 is needed because the set begins with a NUL; without it the literal would
    // end there and the search would match nothing. The dot test above already rules out "." and
    // "..".
    return name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

Result<std::string> header(const Headers& headers, std::string_view name) {
    std::string key(name);
    auto it = headers.find(key);
    if (it == headers.end()) return error("Missing the " + key + " header.");
    const std::string& value = it->second;
    // The raw value may hold only tabs and printable ASCII; other bytes have to arrive
    // percent-encoded. A value that breaks this is reported just like an absent header.
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return error("Missing the " + key + " header.");
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A percent sign without two hexadecimal digits after it stays as it is, so "100%" is
        // unchanged while "a%20b" becomes "a b". Each escape is decoded once: "%2541" gives "%41",
        // not "A".
        if (value[i] == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            decoded.push_back(value[i]);
        }
    }
    // This has to follow the decoding, since the raw value was plain ASCII. The decoded text can
    // contain separators and NUL bytes, so path rules must be applied to the result, as
    // write_library_bytes does through resolve.
    if (!is_valid_utf8(decoded)) return error("The " + key + " header isn't valid.");
    return decoded;
}

std::uint64_t folder_size(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    // The descriptor is handed over, so it isn't closed here.
    return size_of_open_folder(fd);
}

bool listing_shows(std::string_view name) {
    // Names that aren't valid UTF-8 are hidden, since the listing is returned as text. The
    // comparisons below are exact, including case.
    if (!is_valid_utf8(name)) return false;
    if (name == ".DS_Store" || name == "desktop.ini" || name == "Thumbs.db") return false;
    if (name.ends_with(".partial")) return false;
    return true;
}

Result<std::optional<std::string>> read_library_text(LibraryRoot root, const std::string& path) {
    auto target = resolve(root, path);
    if (!target) return error(target.error());
    ReadFailure failure;
    auto bytes = read_whole_file(*target, failure);
    if (!bytes) {
        // A missing file is a success with no value, which differs from an empty file: that gives
        // an empty string.
        if (failure == ReadFailure::missing) return std::optional<std::string>();
        return error("Couldn't read " + path + ".");
    }
    if (!is_valid_utf8(*bytes)) return error("Couldn't read " + path + ".");
    return std::optional<std::string>(std::move(*bytes));
}

Status write_library_text(LibraryRoot root, const std::string& path, std::string_view text) {
    auto target = resolve(root, path);
    if (!target) return error(target.error());
    return write_whole_file(*target, text);
}

Result<Bytes> read_library_bytes(LibraryRoot root, const std::string& path) {
    auto target = resolve(root, path);
    if (!target) return error(target.error());
    ReadFailure failure;
    auto bytes = read_whole_file(*target, failure);
    // Unlike read_library_text, a missing file is an error here, because the result has no way to
    // say "nothing there".
    if (!bytes) return error("Couldn't read " + path + ".");
    return Bytes(bytes->begin(), bytes->end());
}

Status write_library_bytes(const Headers& headers, std::span<const std::uint8_t> body) {
    auto root_name = header(headers, "x-quarn-root");
    if (!root_name) return error(root_name.error());
    // Any root value other than exactly "icloud" means the library; a missing or malformed header
    // has already returned an error.
    LibraryRoot root = *root_name == "icloud" ? LibraryRoot::icloud : LibraryRoot::library;
    auto path = header(headers, "x-quarn-path");
    if (!path) return error(path.error());
    auto target = resolve(root, *path);
    if (!target) return error(target.error());
    return write_whole_file(*target, body);
}

Result<std::vector<std::string>> list_library_folder(LibraryRoot root, const std::string& path) {
    auto target = resolve(root, path);
    if (!target) return error(target.error());
    DIR* dir = ::opendir(target->c_str());
    if (!dir) {
        // A folder that doesn't exist yet lists as empty, so callers needn't create it first.
        if (errno == ENOENT) return std::vector<std::string>();
        return error("Couldn't read the folder " + path + ".");
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The name is copied because the next readdir may overwrite the entry. Files and folders
        // are listed alike, in the order the system gives them, unsorted.
        if (listing_shows(name)) names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

Status remove_library_path(LibraryRoot root, const std::string& path) {
    auto target = resolve_for_removal(root, path);
    if (!target) return error(target.error());
    const std::string failed = "Couldn't remove " + path + ".";
    struct stat st {};
    if (::lstat(target->c_str(), &st) != 0) {
        // Something already gone counts as removed, so repeating the command does no harm.
        if (errno == ENOENT) return {};
        return error(failed);
    }
    struct stat followed {};
    // The first status is of the entry itself, this one of what it leads to. A link to a folder
    // takes this branch and loses only the link; a dangling link fails the test and goes to unlink
    // below.
    if (::stat(target->c_str(), &followed) == 0 && S_ISDIR(followed.st_mode)) {
        // remove_all never follows a link, the path itself included.
        std::error_code ec;
        std::filesystem::remove_all(*target, ec);
        // Another process may remove the path at the same time; the outcome is the one wanted, so
        // it isn't a failure. The unlink below treats ENOENT the same way.
        if (ec && ec != std::errc::no_such_file_or_directory) return error(failed);
        return {};
    }
    if (::unlink(target->c_str()) != 0 && errno != ENOENT) return error(failed);
    return {};
}

Result<std::uint64_t> library_folder_size() {
    auto folder = library_folder();
    if (!folder) return error(folder.error());
    return folder_size(*folder);
}

std::optional<std::string> icloud_folder_path() {
    auto folder = icloud_drive::container_folder();
    if (!folder) return std::nullopt;
    return utf8_lossy(folder->native());
}

Status download_icloud_file(const std::string& path) {
    // The path passes the same checks as for the other commands, so a refused path or an
    // unavailable container ends here and no download is requested.
    auto target = resolve(LibraryRoot::icloud, path);
    if (!target) return error(target.error());
    return icloud_drive::request_download(*target);
}

}  // namespace quarn::library_files
