// Path rules and header reading. Oracle: a root-relative path is refused with one of the
// resolver's sentences, or resolves to the root's path, a "/" and the path unchanged, which
// lies inside the root; a header decodes to UTF-8 text or is refused with one of its two
// sentences.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"
#include "library/library_files.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

bool climbs_out(const fs::path& root, const fs::path& resolved) {
    fs::path relative = resolved.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || relative.is_absolute()) return relative.is_absolute();
    return *relative.begin() == "..";
}

void check_resolve(library_files::LibraryRoot root, std::string_view path) {
    auto resolved = library_files::resolve(root, path);
    if (!resolved) {
        const std::string& e = resolved.error();
        FUZZ_CHECK(e == "That path is outside the library." || e == "iCloud Drive isn't available on this device.");
        return;
    }
    fs::path folder = root == library_files::LibraryRoot::library ? fuzz::home().library()
                                                                  : fuzz::home().path() / "cloud/Documents";
    const std::string expected = folder.string() + "/" + std::string(path);
    FUZZ_CHECK(resolved->native() == expected);
    FUZZ_CHECK(!climbs_out(folder, *resolved));
    FUZZ_CHECK(path.find('\0') == std::string_view::npos);
}

void check_header(std::string_view value) {
    Headers headers;
    headers.emplace("x-quarn-path", std::string(value));
    auto decoded = library_files::header(headers, "x-quarn-path");
    if (!decoded) {
        FUZZ_CHECK(decoded.error() == "Missing the x-quarn-path header." ||
                   decoded.error() == "The x-quarn-path header isn't valid.");
        return;
    }
    FUZZ_CHECK(is_valid_utf8(*decoded));
    FUZZ_CHECK(decoded->size() <= value.size());
    // A decoded path goes through the same rules.
    check_resolve(library_files::LibraryRoot::library, *decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::home();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check_resolve(library_files::LibraryRoot::library, text);
    check_resolve(library_files::LibraryRoot::icloud, text);
    check_header(text);
    bool plain = library_files::is_plain_file_name(text);
    if (plain) FUZZ_CHECK(text.find('/') == std::string_view::npos && text.front() != '.');
    return 0;
}
