/*
 * Starts the media server on a temporary home and fetches files from it over HTTP, checking what
 * it serves and what it refuses. The base address it reports is split into a host and port for the
 * client and a token that opens each accepted request path; the absolute file path follows,
 * percent-encoded. One server and one client carry the whole sequence: the full song, two byte
 * ranges, then a table of refusals.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "shell/media_server.h"
#include "test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

// Slashes are escaped too, so a whole path travels as one segment. A literal % becomes %25:
// "m%41.mp3" is sent as "m%2541.mp3", and decoding it twice would wrongly look for "mA.mp3".
std::string encode(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c)) out += static_cast<char>(c);
        else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

struct Address {
    std::string host_port;  // "127.0.0.1:<port>"
    std::string token;
};

Address split(const std::string& base) {
    std::smatch m;
    std::regex shape("^http://(127\\.0\\.0\\.1:[0-9]+)/([0-9a-f]{48})$");
    EXPECT_TRUE(std::regex_match(base, m, shape)) << base;
    return {m[1], m[2]};
}

}  // namespace

TEST(MediaServer, ServesLibraryFilesOnlyWithRangesUnderTheRunsToken) {
    test::TempHome home;
    std::string bytes;
    // 3 << 20 is 3145728 letters. With the three bytes of "ID3" in front, the file is 3145731
    // bytes long.
    for (int i = 0; i < 3 << 20; ++i) bytes += static_cast<char>('a' + i % 26);
    const fs::path song = home.library() / "items/a/files/original m%41.mp3";
    test::write_file(song, "ID3" + bytes);
    test::write_file(home.path() / "secret.txt", "secret");
    fs::create_symlink(home.path() / "secret.txt", home.library() / "items/a/files/escape.txt");

    media_server::Server server;
    auto base = server.base();
    ASSERT_TRUE(base) << base.error();
    EXPECT_EQ(*server.base(), *base);  // one server per run
    auto [host_port, token] = split(*base);
    httplib::Client client("http://" + host_port);
    const std::string lib = home.library().string();

    auto whole = client.Get("/" + token + "/" + encode(song.string()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "ID3" + bytes);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "audio/mpeg");
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");

    // Both ends of a range count, so 3-12 is ten bytes, and starting at 3 skips "ID3".
    auto part = client.Get("/" + token + "/" + encode(song.string()), {{"Range", "bytes=3-12"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, bytes.substr(0, 10));
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 3-12/" + std::to_string(bytes.size() + 3));

    auto rest = client.Get("/" + token + "/" + encode(song.string()), {{"Range", "bytes=1000-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->body.size(), bytes.size() + 3 - 1000);

    const struct {
        std::string name;
        std::string target;
        int status;
    } refused[] = {
        {"no token", "/" + encode(song.string()), 404},
        {"another token", "/" + std::string(48, '0') + "/" + encode(song.string()), 404},
        {"a file outside the library", "/" + token + "/" + encode((home.path() / "secret.txt").string()), 403},
        {"a link pointing out", "/" + token + "/" + encode(lib + "/items/a/files/escape.txt"), 403},
        {"dot-dot out", "/" + token + "/" + encode(lib + "/../secret.txt"), 403},
        {"a missing file", "/" + token + "/" + encode(lib + "/items/a/files/none.mp3"), 404},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto answer = client.Get(c.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        // The word is also in the file's name, so an answer that echoed the requested path would
        // fail here as well.
        EXPECT_EQ(answer->body.find("secret"), std::string::npos);
    }
}
