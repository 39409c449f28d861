/*
 * Turns a URI list, from the clipboard or from a drop, into a listing of files with random ids,
 * and later returns the bytes behind an id. Copies and drops both go through list_files, which
 * replaces the shared g_listed map, so the ids of an earlier listing stop working. When the
 * clipboard gives no regular file, a picture held as image data is listed instead and its bytes
 * are kept in memory. A drop takes two steps: remember_dropped_uri_list stores the text, then
 * read_dropped_files takes it. Separate mutexes guard the listing and the stored drop.
 */
#include "documents/clipboard_files.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptor_io.h"
#include "core/text.h"
#include "library/library_files.h"

namespace quarn::clipboard {

namespace {

constexpr const char* kNoClipboard = "Quarn couldn’t reach the clipboard. Try again.";
constexpr const char* kUnreadable = "Quarn couldn't read the copied file.";
constexpr const char* kTooLarge = "Files can be up to 150 MB.";

// A listed file: a path to read when asked, or a picture's bytes taken from the clipboard.
struct Listed {
    std::filesystem::path path;
    std::shared_ptr<const Bytes> bytes;
};

// Guards g_listed. It is held for a swap or a lookup, not while files are read or the host is
// called.
std::mutex g_mutex;
std::map<std::string, Listed> g_listed;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes "%41" as 4 * 16 + 1 = 65, the letter A. A plus sign stays a plus sign. On false, out may
// hold a partly decoded text.
bool percent_decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must exist: in "a%4" the percent sign is at 1, and 1 + 2 reaches the size 3,
        // so the text is refused.
        if (i + 2 >= in.size()) return false;
        int high = hex_value(in[i + 1]), low = hex_value(in[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string fresh_id() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // One call may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until all 16 are filled. They become 32 hex digits.
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    return id;
}

// The size of a regular file, following a link as the file manager's copy does.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) {
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asks the open descriptor, so the size belongs to the very file that was opened.
    bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string picture_name(const std::string& type) {
    static const std::map<std::string, std::string> extensions = {
        {"image/png", "png"},   {"image/jpeg", "jpg"}, {"image/webp", "webp"}, {"image/gif", "gif"},
        {"image/avif", "avif"}, {"image/bmp", "bmp"},  {"image/tiff", "tiff"},
    };
    auto found = extensions.find(type);
    return "Pasted image." + (found == extensions.end() ? std::string("png") : found->second);
}

}  // namespace

void to_json(json& j, const ClipboardFile& file) { j = json{{"id", file.id}, {"name", file.name}, {"size", file.size}}; }

void to_json(json& j, const ClipboardFileList& list) { j = json{{"files", list.files}, {"more", list.more}}; }

std::vector<std::filesystem::path> paths_of_uri_list(std::string_view text) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    // The last line may lack a newline; it then moves start to size + 1, which ends the loop. A
    // final newline leads to one more, empty line, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest;
        if (line.starts_with("file:///")) rest = line.substr(7);
        else if (line.starts_with("file://localhost/")) rest = line.substr(16);
        else continue;
        std::string decoded;
        // An encoded "%00" would end the path early in system calls, so a line containing it is
        // left out.
        if (!percent_decode(rest, decoded) || decoded.find('\0') != std::string::npos) continue;
        paths.emplace_back(decoded);
    }
    return paths;
}

namespace {

// Lists the regular files of a URI list, or else the picture the clipboard holds as image data
// (with a host); this listing replaces the last one.
Result<ClipboardFileList> list_files(std::string_view uri_list, ClipboardHost* host) {
    ClipboardFileList list;
    std::map<std::string, Listed> listed;
    for (const auto& path : paths_of_uri_list(uri_list)) {
        // The file is checked before the limit, so unreadable entries do not count. With 53
        // regular files, 50 are listed and more is 3.
        auto size = regular_file_size(path);
        if (!size) continue;
        if (list.files.size() >= kMaxPastedFiles) {
            ++list.more;
            continue;
        }
        // The name may differ from the real one after conversion to UTF-8. Reading uses the path
        // stored below, with its original bytes.
        ClipboardFile file{fresh_id(), utf8_lossy(path.filename().string()), *size};
        listed[file.id] = {path};
        list.files.push_back(std::move(file));
    }
    if (host && list.files.empty() && list.more == 0) {
        auto picture = host->read_picture();
        // Returning before the swap leaves the previous listing and its ids in place.
        if (!picture) return error(picture.error());
        if (*picture && !(*picture)->bytes.empty()) {
            ClipboardFile file{fresh_id(), picture_name((*picture)->type), (*picture)->bytes.size()};
            listed[file.id] = {{}, std::make_shared<const Bytes>(std::move((*picture)->bytes))};
            list.files.push_back(std::move(file));
        }
    }
    // The swap happens even when nothing was found, so an empty listing also retires the old ids.
    std::lock_guard lock(g_mutex);
    g_listed = std::move(listed);
    return list;
}

std::mutex g_drop_mutex;
std::string g_dropped;

}  // namespace

Result<ClipboardFileList> read_clipboard_files(ClipboardHost* host) {
    if (!host) return error(kNoClipboard);
    auto uris = host->read_uri_list();
    if (!uris) return error(uris.error());
    return list_files(*uris, host);
}

void remember_dropped_uri_list(std::string uri_list) {
    std::lock_guard lock(g_drop_mutex);
    g_dropped = std::move(uri_list);
}

bool dropped_files_wanted(std::string_view uri_list) {
    for (const auto& path : paths_of_uri_list(uri_list))
        if (regular_file_size(path)) return true;
    return false;
}

ClipboardFileList read_dropped_files() {
    std::string uris;
    {
        std::lock_guard lock(g_drop_mutex);
        // Taking the text out means a second call finds no files; that call still replaces the
        // current listing with an empty one.
        uris = std::exchange(g_dropped, {});
    }
    // Without a host nothing is read but the files.
    return *list_files(uris, nullptr);
}

Result<Bytes> read_clipboard_file(const std::string& id) {
    std::filesystem::path path;
    std::shared_ptr<const Bytes> held;
    {
        std::lock_guard lock(g_mutex);
        auto found = g_listed.find(id);
        if (found == g_listed.end()) return error(kUnreadable);
        path = found->second.path;
        // Sharing the pointer keeps the picture alive if another listing replaces this one while
        // its bytes are being copied outside the lock.
        held = found->second.bytes;
    }
    if (held) {
        if (held->size() > kMaxPastedFileBytes) return error(kTooLarge);
        return *held;
    }
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return error(kUnreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return error(kUnreadable);
    }
    // Checked before reading so that a huge file is not loaded first. Exactly 150,000,000 bytes is
    // still accepted.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPastedFileBytes) {
        ::close(fd);
        return error(kTooLarge);
    }
    std::string bytes;
    bool ok = read_all(fd, bytes);
    ::close(fd);
    // The file may have grown since fstat, so the limit is tested again on what was read.
    if (!ok || bytes.size() > kMaxPastedFileBytes) return error(ok ? kTooLarge : kUnreadable);
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace quarn::clipboard
