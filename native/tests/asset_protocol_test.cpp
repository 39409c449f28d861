/*
 * Checks which files the asset protocol serves, how it answers byte ranges, and where the
 * documents folder is found. The tests build a small tree in a temporary home and ask
 * asset_protocol::plan for a status, file and range without a web view. encode() builds the
 * request paths, and the "%2e" and "%00" parts are appended after it so that they arrive exactly
 * as written.
 */
#include <gtest/gtest.h>

#include "config/asset_scope.h"
#include "shell/asset_protocol.h"
#include "shell/ipc_protocol.h"
#include "test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

// Percent-encodes a whole path behind one leading slash, its own slashes included: "/a b" becomes
// "/%2Fa%20b". A relative path therefore also starts with "/", but has no "%2F" after it.
std::string encode(const std::string& path) {
    std::string out = "/";
    // Unsigned, because std::isalnum is undefined for the negative values that bytes above 127
    // have as plain char.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c)) out += static_cast<char>(c);
        else {
            // Room for the percent sign, two digits and the closing NUL.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

TEST(AssetProtocol, OnlyFilesInsideTheResolvedLibraryFoldersAreServed) {
    test::TempHome home;
    // The library folder is a link to the real one; Documents/Quarn is the second root.
    const fs::path real = home.path() / "disk/library";
    test::write_file(real / "items/a/files/original.jpg", "\xFF\xD8\xFF picture");
    fs::create_directory_symlink(real, home.library());
    test::write_file(home.path() / "Documents/Quarn/note.txt", "documents");
    test::write_file(home.path() / "secret.txt", "secret");
    test::write_file(home.path() / "disk/secret.txt", "secret");  // ".." after the link lands here
    test::write_file(home.path() / "Quarn-x/file.txt", "beside");
    // The link lies inside the library but its target doesn't, so a check of the path's text alone
    // would let it through.
    fs::create_symlink(home.path() / "secret.txt", real / "items/a/files/escape.txt");
    // The path through the link, not the real folder, as requests name it.
    const std::string lib = home.library().string();

    // A path that leads outside the roots, or to a root itself, is 403; one inside that is missing
    // or is a folder is 404. The encoded dot-dot case climbs from items to the home's secret.txt
    // when the link is followed, a file that does exist.
    const struct {
        std::string name;
        std::string uri_path;
        int status;
    } cases[] = {
        {"inside the linked library", encode(lib + "/items/a/files/original.jpg"), 200},
        {"inside Documents/Quarn", encode((home.path() / "Documents/Quarn/note.txt").string()), 200},
        {"dot-dot out", encode(lib + "/../secret.txt"), 403},
        {"encoded dot-dot out", encode(lib + "/items") + "/%2e%2e/%2E%2e/..%2Fsecret.txt", 403},
        {"a link pointing out", encode(lib + "/items/a/files/escape.txt"), 403},
        {"a folder beside the library", encode(home.path().string() + "/Quarn-x/file.txt"), 403},
        {"the library folder itself", encode(lib), 403},
        {"a folder inside", encode(lib + "/items"), 404},
        {"a missing file", encode(lib + "/items/none.jpg"), 404},
        {"a relative path", encode("Quarn/items/a/files/original.jpg"), 403},
        {"a NUL byte", encode(lib + "/items") + "%00", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = asset_protocol::plan(c.uri_path, std::nullopt);
        EXPECT_EQ(plan.status, c.status);
        if (c.status == 200) EXPECT_FALSE(plan.file.empty());
    }
    auto picture = asset_protocol::plan(encode(lib + "/items/a/files/original.jpg"), std::nullopt);
    EXPECT_EQ(picture.content_type, "image/jpeg");
    // Three bytes of JPEG signature and the eight of " picture".
    EXPECT_EQ(picture.total, 11u);
}

TEST(AssetProtocol, RangesAreAnsweredWith206) {
    test::TempHome home;
    test::write_file(home.library() / "a.wav", std::string(1000, 'x'));
    const std::string path = encode((home.library() / "a.wav").string());
    auto plan = asset_protocol::plan(path, std::string_view("bytes=10-19"));
    EXPECT_EQ(plan.status, 206);
    EXPECT_EQ(plan.offset, 10u);
    // Both ends of a range count, so 10-19 is ten bytes.
    EXPECT_EQ(plan.length, 10u);
    EXPECT_EQ(plan.total, 1000u);
    // The file ends at byte 999, so a start of 5000 can't be met.
    EXPECT_EQ(asset_protocol::plan(path, std::string_view("bytes=5000-")).status, 416);
}

TEST(AssetProtocol, RangeHeaders) {
    const struct {
        const char* header;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    } cases[] = {
        {"bytes=0-99", std::pair<std::uint64_t, std::uint64_t>{0, 99}},
        {"bytes=900-", std::pair<std::uint64_t, std::uint64_t>{900, 999}},
        {"bytes=0-", std::pair<std::uint64_t, std::uint64_t>{0, 99}},  // open end cut to the chunk
        {"bytes=-10", std::pair<std::uint64_t, std::uint64_t>{990, 999}},
        {"bytes=-5000", std::pair<std::uint64_t, std::uint64_t>{0, 999}},
        {"bytes=990-5000", std::pair<std::uint64_t, std::uint64_t>{990, 999}},
        {"bytes=1-2, 5-6", std::pair<std::uint64_t, std::uint64_t>{1, 2}},
        {"bytes=1000-", std::nullopt},
        {"bytes=5-1", std::nullopt},
        {"bytes=x-1", std::nullopt},
        {"items=0-1", std::nullopt},
        {"bytes=-0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // A file of 1000 bytes and a chunk of 100. "bytes=-10" means the last ten, 990 to 999. The
        // chunk cuts only open ends: "bytes=-5000" still gives all 1000 bytes.
        auto r = asset_protocol::parse_range(c.header, 1000, 100);
        // Has to stop the case on a mismatch, since c.range is read below whenever r has a value.
        ASSERT_EQ(r.has_value(), c.range.has_value());
        if (r) {
            EXPECT_EQ(r->first, c.range->first);
            EXPECT_EQ(r->last, c.range->second);
        }
    }
}

TEST(AssetScope, DocumentsFolderFollowsUserDirs) {
    test::TempHome home;
    // Asked before and after user-dirs.dirs is written, so the second answer also shows that the
    // first wasn't kept. The Papers folder itself is not created.
    EXPECT_EQ(asset_scope::documents_folder(), home.path() / "Documents");
    test::write_file(home.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(asset_scope::documents_folder(), fs::path(home.path().string() + "/Papers"));
}
