/*
 * Makes preview pages and PNG thumbnails of library documents by running a separate helper
 * program. write_document_preview resolves the library path, derives a cache folder from it and
 * lets write_preview return the page already there or build one. A build runs under a lock, in a
 * scratch folder that is renamed into place once complete, so threads and processes can ask for
 * the same page at once. Thumbnails are drawn in a temporary folder and returned as bytes, with
 * nothing kept on disk. The installed tool is shared state behind a mutex, while the working
 * functions take their tool as an argument.
 */
#include "documents/document_previews.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/app_identity.h"
#include "core/descriptor_io.h"
#include "core/home_folder.h"
#include "documents/helper_process.h"
#include "library/library_files.h"

namespace quarn::document_previews {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelperName = "quarn-document-helper";
constexpr const char* kBundleSuffix = ".qlpreview";
constexpr const char* kBuildPrefix = ".build-";
constexpr const char* kLockName = ".lock";

std::mutex g_tool_mutex;
std::optional<Tool> g_tool;

std::optional<fs::path> cache_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return fs::path(cache) / kApplicationIdentifier;
    auto home = home_folder();
    if (!home) return std::nullopt;
    return fs::path(*home) / ".cache" / kApplicationIdentifier;
}

// The file name as the helper sees it, bytes unchanged.
std::string file_name_of(const fs::path& document) { return document.filename().string(); }

// Follows links, so a link to a regular file counts as well.
bool is_plain_file(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder only this user can enter, made under `parent` with a fresh random name.
std::optional<fs::path> make_private_folder(const fs::path& parent, const std::string& prefix) {
    // One generator per thread, so no lock is needed.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Room for the 16 hex digits of a 64-bit number and the closing zero.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(random()));
        fs::path folder = parent / (prefix + hex);
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        // A taken name is worth another try; other errors, such as a missing parent, would fail
        // again.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void remove_tree(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Holds the key's build lock for as long as it lives; other processes share it too.
class BuildLock {
public:
    // Waits until the lock is free. flock belongs to the opened file, and each BuildLock opens its
    // own, so two threads of one process exclude each other too. On failure held() is false.
    explicit BuildLock(const fs::path& folder) {
        // O_CLOEXEC keeps the helper from inheriting the descriptor, which could hold the lock
        // after this process lets go.
        fd_ = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~BuildLock() {
        // Closing releases the lock. The lock file itself stays: if it were deleted, two runs
        // could each lock a different file of that name.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Build folders of runs that ended without cleaning up (the app was stopped mid-build).
void remove_abandoned_builds(const fs::path& folder) {
    // Call with the build lock held; otherwise this would delete the scratch folder of a build
    // still running.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(kBuildPrefix)) remove_tree(it->path());
    }
}

}  // namespace

Tool default_tool() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    Tool tool;
    // The helper is expected beside the running program; if that location can't be read, the bare
    // name is used.
    tool.program = ec ? fs::path(kHelperName) : exe.parent_path() / kHelperName;
    return tool;
}

Tool installed_tool() {
    std::lock_guard lock(g_tool_mutex);
    // Returns a copy, so a later install_tool does not affect work already started.
    return g_tool ? *g_tool : default_tool();
}

void install_tool(Tool tool) {
    std::lock_guard lock(g_tool_mutex);
    g_tool = std::move(tool);
}

void reset_tool() {
    std::lock_guard lock(g_tool_mutex);
    g_tool.reset();
}

// Makes a single folder name with no slash or dot. "a/é.pdf" becomes "a---pdf": the slash, the é
// and the dot give one dash each, although é is two bytes in UTF-8.
std::string preview_key(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            key += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80 || i == 0) {
            key += '-';  // continuation bytes belong to the character already counted
        }
    }
    return key;
}

Result<fs::path> preview_folder(std::string_view path) {
    auto cache = cache_folder();
    if (!cache) return error(kNoCache);
    // Built from the path inside the library, not the resolved one, so the key does not depend on
    // where the library lies.
    return *cache / "document-previews" / preview_key(path);
}

Result<fs::path> write_preview(const Tool& tool, const fs::path& document, const fs::path& folder) {
    const std::string name = file_name_of(document);
    if (name.empty()) return error(kPreviewFailed);
    const fs::path bundle = folder / (name + kBundleSuffix);
    const fs::path page = bundle / "Preview.html";
    // A finished page needs no lock: a bundle reaches this name by a rename, after its page was
    // seen to exist.
    if (is_plain_file(page)) return page;
    if (!library_files::create_folders(folder)) return error(kPreviewFailed);

    BuildLock lock(folder);
    if (!lock.held()) return error(kPreviewFailed);
    if (is_plain_file(page)) return page;  // built while this call waited
    remove_abandoned_builds(folder);

    // Inside the target folder, so the rename below stays on one file system and moves the bundle
    // in one step.
    auto scratch = make_private_folder(folder, kBuildPrefix);
    if (!scratch) return error(kPreviewFailed);
    auto outcome = helper_process::run(tool.program, {"-p", "-o", scratch->string(), document.string()},
                                       tool.time_limit);
    const fs::path built = *scratch / (name + kBundleSuffix);
    // A successful exit is not enough; the page must also be there.
    bool done = outcome.succeeded() && is_plain_file(built / "Preview.html");
    if (done) {
        // Needed before the rename, which fails on a folder that is not empty.
        remove_tree(bundle);  // an incomplete bundle left by an older build
        done = ::rename(built.c_str(), bundle.c_str()) == 0;
    }
    // Runs after success and failure alike, so no scratch folder is left behind on either path.
    remove_tree(*scratch);
    if (!done) return error(kPreviewFailed);
    return page;
}

Result<Bytes> draw_thumbnail(const Tool& tool, const fs::path& document) {
    const std::string name = file_name_of(document);
    if (name.empty()) return error(kDrawFailed);
    std::error_code ec;
    fs::path temporary = fs::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    auto scratch = make_private_folder(temporary, "quarn-thumbnail-");
    if (!scratch) return error(kDrawFailed);

    auto outcome = helper_process::run(
        tool.program, {"-t", "-s", "1024", "-o", scratch->string(), document.string()}, tool.time_limit);
    std::string bytes;
    // A failed run, a missing file or a failed read leaves bytes empty. The signature test below
    // then reports the error, after the scratch folder is gone.
    if (outcome.succeeded()) {
        int fd = library_files::open_regular_file(*scratch / (name + ".png"));
        if (fd >= 0) {
            if (!read_all(fd, bytes)) bytes.clear();
            ::close(fd);
        }
    }
    remove_tree(*scratch);
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // The array has a ninth, closing zero byte, so the comparison stops at 8.
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) return error(kDrawFailed);
    return Bytes(bytes.begin(), bytes.end());
}

Status write_document_preview(const Tool& tool, const std::string& path) {
    auto document = library_files::resolve(library_files::LibraryRoot::library, path);
    if (!document) return error(document.error());
    auto folder = preview_folder(path);
    if (!folder) return error(folder.error());
    auto page = write_preview(tool, *document, *folder);
    if (!page) return error(page.error());
    return {};
}

Result<Bytes> draw_document_thumbnail(const Tool& tool, const std::string& path) {
    auto document = library_files::resolve(library_files::LibraryRoot::library, path);
    if (!document) return error(document.error());
    return draw_thumbnail(tool, *document);
}

}  // namespace quarn::document_previews
