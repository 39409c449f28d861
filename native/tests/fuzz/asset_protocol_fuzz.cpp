// The asset scheme's plan and its Range parser. An input is the request path on its first
// line, where "@" stands for the percent-encoded library folder, and, when there is a second
// line, the Range header. Oracle: the plan's status is one
// of 200, 206, 403, 404, 416; a served file lies inside the library folder and its range
// inside the file; a parsed range lies inside the file for every size.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_protocol.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A library with a picture, a sound, a link that points out of it and a file outside it.
const fs::path& library() {
    static const fs::path folder = [] {
        const fs::path lib = fuzz::home().library();
        write(lib / "items/a/files/original.jpg", "\xFF\xD8\xFF picture");
        write(lib / "items/a/files/original.wav", std::string(4096, 'w'));
        write(fuzz::home().path() / "secret.txt", "secret");
        std::error_code ec;
        fs::create_symlink(fuzz::home().path() / "secret.txt", lib / "items/a/files/escape.txt", ec);
        return fs::canonical(lib);
    }();
    return folder;
}

bool inside(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    fs::path resolved = fs::canonical(file, ec);
    if (ec) return false;
    auto relative = resolved.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute() && relative != ".";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& lib = library();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto newline = text.find('\n');
    std::string path;
    for (char c : text.substr(0, newline)) {
        if (c != '@') {
            path += c;
            continue;
        }
        for (unsigned char b : lib.string()) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", b);
            path += escaped;
        }
    }
    std::optional<std::string_view> range;
    if (newline != std::string_view::npos) range = text.substr(newline + 1);

    for (std::uint64_t total : {std::uint64_t{1}, std::uint64_t{4096}, std::uint64_t{1} << 40,
                                std::numeric_limits<std::uint64_t>::max()}) {
        if (!range) break;
        auto r = asset_protocol::parse_range(*range, total);
        if (r) FUZZ_CHECK(r->first <= r->last && r->last < total);
    }

    auto plan = asset_protocol::plan(path, range);
    FUZZ_CHECK(plan.status == 200 || plan.status == 206 || plan.status == 403 || plan.status == 404 ||
               plan.status == 416);
    if (plan.status == 200 || plan.status == 206) {
        FUZZ_CHECK(inside(lib, plan.file));
        FUZZ_CHECK(plan.offset <= plan.total && plan.length <= plan.total - plan.offset);
        if (plan.status == 200) FUZZ_CHECK(plan.offset == 0 && plan.length == plan.total);
        auto body = asset_protocol::read_planned(plan, 1 << 20);
        FUZZ_CHECK(body && body->size() <= plan.length);
    } else {
        FUZZ_CHECK(!plan.message.empty());
    }
    return 0;
}
