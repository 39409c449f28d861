/*
 * Prepares pictures and files for the system clipboard and passes them to a ClipboardHost.
 * copy_file_to_pasteboard either reads an image, checks its leading bytes and has the host turn it
 * into PNG, or offers a file by its path. When a plain file name is given, the file is first
 * copied under that name into the item's own subfolder of copy_folder, and the copy's path is
 * offered instead. Reading, checking and copying come before the host's write call, so their
 * errors return early. The state shared between threads is the host pointer set by install_host.
 */
#include "documents/clipboard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_identity.h"
#include "core/descriptor_io.h"
#include "core/home_folder.h"
#include "library/library_files.h"

namespace quarn::clipboard {

namespace {

// Not owned here, so the host must outlive its use. The pointer is constant-initialized before
// dynamic initializers run, so a host installed by another source file's initializer is not
// overwritten.
std::atomic<ClipboardHost*> g_host{nullptr};

constexpr const char* kNoClipboard = "Quarn couldn’t reach the clipboard. Try again.";
constexpr const char* kUnreadableImage = "Could not read the saved image.";
constexpr const char* kCopyFailed = "Could not prepare the file for copying.";
constexpr const char* kInvalidPath = "The saved file path is invalid.";

std::optional<std::filesystem::path> cache_folder() {
    // A relative XDG_CACHE_HOME counts as unset, since it would depend on the working directory.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::filesystem::path(cache) / kApplicationIdentifier;
    auto home = home_folder();
    if (!home) return std::nullopt;
    return std::filesystem::path(*home) / ".cache" / kApplicationIdentifier;
}

bool read_whole_file(const std::filesystem::path& path, Bytes& out) {
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return false;
    std::string bytes;
    bool ok = read_all(fd, bytes);
    ::close(fd);
    if (!ok) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Copies the file's bytes into a new file (never through an existing one or a link).
bool copy_into(const std::filesystem::path& from, const std::filesystem::path& to) {
    Bytes bytes;
    if (!read_whole_file(from, bytes)) return false;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes.data(), bytes.size());
    // A write error may surface only at close, so a failed close fails the copy too.
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

std::optional<ClipboardFileKind> read_kind(const std::string& wire) {
    if (wire == "image") return ClipboardFileKind::image;
    if (wire == "file") return ClipboardFileKind::file;
    return std::nullopt;
}

void install_host(ClipboardHost* host) { g_host.store(host); }
ClipboardHost* installed_host() { return g_host.load(); }

bool is_copyable_picture(std::span<const std::uint8_t> b) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::equal(png, png + 8, b.begin())) return true;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
    // Bytes 4 to 7 of a WebP file hold the RIFF size, which varies, so they are not compared. The
    // length test comes first so that short input is not read past its end.
    return b.size() >= 12 && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
           std::equal(b.begin() + 8, b.begin() + 12, "WEBP");
}

std::string file_uri(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

Result<std::filesystem::path> copy_folder() {
    auto cache = cache_folder();
    if (!cache || !library_files::create_folders(*cache)) return error(kCopyFailed);
    auto folder = *cache / "copied-files";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return error(kCopyFailed);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return error(kCopyFailed);
    // An existing folder keeps its old mode through mkdir, so it is set to 0700 here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return error(kCopyFailed);
    return folder;
}

std::optional<std::string> item_folder_name(const std::filesystem::path& file) {
    // "/library/ab12/files/a.pdf" gives "ab12". "/a.pdf" has the root as both parents, and
    // "/x/a.pdf" ends at the root, so neither gives a name.
    auto item = file.parent_path().parent_path();
    if (item == file.parent_path() || !item.has_filename()) return std::nullopt;
    auto name = item.filename().string();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

Status copy_picture_to_clipboard(ClipboardHost* host, Bytes png) {
    if (!host) return error(kNoClipboard);
    return host->write_png(std::move(png));
}

Status copy_file_to_pasteboard(ClipboardHost* host, const std::filesystem::path& file, ClipboardFileKind kind,
                               const std::optional<std::string>& file_name) {
    if (!host) return error(kNoClipboard);
    if (kind == ClipboardFileKind::image) {
        Bytes bytes;
        if (!read_whole_file(file, bytes) || !is_copyable_picture(bytes)) return error(kUnreadableImage);
        auto png = host->encode_png(bytes);
        if (!png) return error(png.error());
        return host->write_png(std::move(*png));
    }
    std::filesystem::path offered = file;
    // Without a name, or with one that is not plain, the original path stays on offer.
    if (file_name && library_files::is_plain_file_name(*file_name)) {
        auto item = item_folder_name(file);
        if (!item) return error(kInvalidPath);
        auto folder = copy_folder();
        if (!folder) return error(folder.error());
        auto target = *folder / *item;
        std::error_code ec;
        // Clears the item's previous copy; if something remains, the mkdir below fails. The item
        // name is never "." or "..", so the removal stays inside the copy folder.
        std::filesystem::remove_all(target, ec);
        if (::mkdir(target.c_str(), 0700) != 0) return error(kCopyFailed);
        offered = target / *file_name;
        if (!copy_into(file, offered)) return error(kCopyFailed);
    }
    if (!offered.is_absolute()) return error(kInvalidPath);
    return host->write_file(offered);
}

}  // namespace quarn::clipboard
