#include "documents/clipboard_files.h"

#include <map>
#include <mutex>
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

struct Listed {
    std::filesystem::path path;
};

std::mutex g_mutex;
std::map<std::string, Listed> g_listed;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool percent_decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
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
    bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

void to_json(json& j, const ClipboardFile& file) { j = json{{"id", file.id}, {"name", file.name}, {"size", file.size}}; }

void to_json(json& j, const ClipboardFileList& list) { j = json{{"files", list.files}, {"more", list.more}}; }

std::vector<std::filesystem::path> paths_of_uri_list(std::string_view text) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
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
        if (!percent_decode(rest, decoded) || decoded.find('\0') != std::string::npos) continue;
        paths.emplace_back(decoded);
    }
    return paths;
}

Result<ClipboardFileList> read_clipboard_files(ClipboardHost* host) {
    if (!host) return error(kNoClipboard);
    auto uris = host->read_uri_list();
    if (!uris) return error(uris.error());
    ClipboardFileList list;
    std::map<std::string, Listed> listed;
    for (const auto& path : paths_of_uri_list(*uris)) {
        auto size = regular_file_size(path);
        if (!size) continue;
        if (list.files.size() >= kMaxPastedFiles) {
            ++list.more;
            continue;
        }
        ClipboardFile file{fresh_id(), utf8_lossy(path.filename().string()), *size};
        listed[file.id] = {path};
        list.files.push_back(std::move(file));
    }
    std::lock_guard lock(g_mutex);
    g_listed = std::move(listed);
    return list;
}

Result<Bytes> read_clipboard_file(const std::string& id) {
    std::filesystem::path path;
    {
        std::lock_guard lock(g_mutex);
        auto found = g_listed.find(id);
        if (found == g_listed.end()) return error(kUnreadable);
        path = found->second.path;
    }
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return error(kUnreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return error(kUnreadable);
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPastedFileBytes) {
        ::close(fd);
        return error(kTooLarge);
    }
    std::string bytes;
    bool ok = read_all(fd, bytes);
    ::close(fd);
    if (!ok || bytes.size() > kMaxPastedFileBytes) return error(ok ? kTooLarge : kUnreadable);
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace quarn::clipboard
