/*
 * Tests how files are read from the clipboard, from the URI list to the bytes. The first tests
 * turn a URI list into paths; the others send read_clipboard_files and read_clipboard_file through
 * the Dispatcher, with CopiedFiles installed as the clipboard. A listing gives each file an id,
 * and only an id from the latest listing can be used to take the bytes, so the tests list before
 * they take.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/clipboard.h"
#include "documents/clipboard_files.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

// A clipboard that holds the URI list a file manager offered.
struct CopiedFiles : clipboard::ClipboardHost {
    std::string uris;
    // Empty means that the clipboard holds no image data.
    std::optional<clipboard::ClipboardPicture> picture;
    Result<std::optional<clipboard::ClipboardPicture>> read_picture() override { return picture; }
    Result<clipboard::Bytes> encode_png(const clipboard::Bytes&) override { return clipboard::Bytes{}; }
    Status write_png(clipboard::Bytes) override { return {}; }
    Status write_file(const fs::path&) override { return {}; }
    Result<std::string> read_uri_list() override { return uris; }
};

struct ClipboardFilesTest : ::testing::Test {
    test::TempHome home;
    CopiedFiles fake;
    ManagedState state;
    // The Dispatcher is given a pointer to state, so state is declared before it and destroyed
    // after it.
    Dispatcher d{nullptr, &state};
    fs::path folder = home.path() / "Desktop";

    void SetUp() override { clipboard::install_host(&fake); }
    // The installed host is a pointer to a member of this fixture, so it is taken out before the
    // fixture is destroyed.
    void TearDown() override { clipboard::install_host(nullptr); }

    fs::path file(const std::string& name, const std::string& bytes) {
        test::write_file(folder / name, bytes);
        return folder / name;
    }
    Answer list() {
        Call c;
        c.name = "read_clipboard_files";
        return d.call(std::move(c));
    }
    Answer take(const std::string& id) {
        Call c;
        c.name = "read_clipboard_file";
        c.arguments = {{"id", id}};
        return d.call(std::move(c));
    }
};

TEST(UriList, FileAddressesArePercentDecodedAndTheRestLeftOut) {
    // An empty host and localhost both mean this machine. The comment line, the https address, the
    // other host, the malformed %zz, the encoded NUL and the blank line all drop out, and the last
    // address needs no line ending.
    auto paths = clipboard::paths_of_uri_list(
        "# copied\r\nfile:///home/ada/My%20Notes.txt\r\nfile://localhost/tmp/a.png\r\nhttps://a.example/x\r\n"
        "file://otherhost/etc/passwd\r\nfile:///bad%zz\r\nfile:///nul%00byte\r\n\r\nfile:///last");
    EXPECT_EQ(paths, (std::vector<fs::path>{"/home/ada/My Notes.txt", "/tmp/a.png", "/last"}));
}

TEST(UriList, TheGnomeCopyListSkipsItsVerb) {
    // The first line is the word "copy", not an address. Lines here end in \n alone, and %C3%A9 is
    // the two UTF-8 bytes of é.
    EXPECT_EQ(clipboard::paths_of_uri_list("copy\nfile:///tmp/a%C3%A9.pdf"), (std::vector<fs::path>{"/tmp/aé.pdf"}));
}

TEST_F(ClipboardFilesTest, RegularFilesAreListedByIdAndTakenByIt) {
    auto note = file("note one.txt", "hello");
    fs::create_directories(folder / "a folder");
    fs::create_symlink(note, folder / "link.txt");
    // Opening a FIFO for reading normally blocks until a writer comes, so a listing that simply
    // opened each path would hang here.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fake.uris = clipboard::file_uri(note) + "\r\n" + clipboard::file_uri(folder / "a folder") + "\r\n" +
                clipboard::file_uri(folder / "pipe") + "\r\n" + clipboard::file_uri(folder / "missing.txt") + "\r\n" +
                clipboard::file_uri(folder / "link.txt") + "\r\n";
    Answer listed = list();
    ASSERT_EQ(listed.form, Answer::Form::Json) << listed.rejection;
    // Two of the five addresses remain. The folder, the pipe and the missing file are left out
    // without failing the listing, while a link to a regular file counts and keeps its own name.
    ASSERT_EQ(listed.value["files"].size(), 2u) << listed.value.dump();
    EXPECT_EQ(listed.value["files"][0]["name"], "note one.txt");
    EXPECT_EQ(listed.value["files"][0]["size"], 5);
    EXPECT_EQ(listed.value["files"][1]["name"], "link.txt");
    EXPECT_EQ(listed.value["more"], 0);
    Answer bytes = take(listed.value["files"][0]["id"]);
    ASSERT_EQ(bytes.form, Answer::Form::Bytes);
    EXPECT_EQ(std::string(bytes.bytes.begin(), bytes.bytes.end()), "hello");
}

TEST_F(ClipboardFilesTest, TheFirstFiftyAreListedAndTheOthersCounted) {
    // Numbering from 100 keeps the names equally long. The fiftieth is 100 + 49, f149.txt, and 53
    // - 50 leaves 3 counted in "more".
    for (int i = 0; i < 53; ++i) fake.uris += clipboard::file_uri(file("f" + std::to_string(100 + i) + ".txt", "x")) + "\r\n";
    Answer listed = list();
    ASSERT_EQ(listed.value["files"].size(), 50u);
    EXPECT_EQ(listed.value["files"][49]["name"], "f149.txt");
    EXPECT_EQ(listed.value["more"], 3);
}

TEST_F(ClipboardFilesTest, AnIdOfAnEarlierListingOrNoneIsRefused) {
    fake.uris = clipboard::file_uri(file("a.txt", "a"));
    std::string first = list().value["files"][0]["id"];
    // Listing the same unchanged file again is enough to make the first id useless.
    list();
    EXPECT_EQ(take(first).rejection, "Quarn couldn't read the copied file.");
    // A path is not an id and gets the same sentence as an outdated one.
    EXPECT_EQ(take("/etc/passwd").rejection, "Quarn couldn't read the copied file.");
}

TEST_F(ClipboardFilesTest, AFileThatGrewPastTheLimitAfterListingIsRefused) {
    auto big = file("big.bin", "small");
    fake.uris = clipboard::file_uri(big);
    std::string id = list().value["files"][0]["id"];
    // The size is checked again when the file is taken, since the listing saw 5 bytes. The limit
    // is inclusive: 150000001 bytes are refused and 150000000 are returned, under the same id, so
    // a refusal does not use the id up.
    ASSERT_EQ(::truncate(big.c_str(), 150000001), 0);
    EXPECT_EQ(take(id).rejection, "Files can be up to 150 MB.");
    ASSERT_EQ(::truncate(big.c_str(), 150000000), 0);
    Answer exact = take(id);
    ASSERT_EQ(exact.form, Answer::Form::Bytes);
    EXPECT_EQ(exact.bytes.size(), 150000000u);
}

TEST_F(ClipboardFilesTest, APictureHeldAsImageDataIsListedWhenNoFilesAreCopied) {
    // Image data has no file name, so the listing makes one from the type: image/jpeg gives
    // "Pasted image.jpg". Its size is the 4 bytes held here.
    fake.picture = clipboard::ClipboardPicture{"image/jpeg", clipboard::Bytes{0xff, 0xd8, 0xff, 0xe0}};
    Answer listed = list();
    ASSERT_EQ(listed.form, Answer::Form::Json) << listed.rejection;
    ASSERT_EQ(listed.value["files"].size(), 1u) << listed.value.dump();
    EXPECT_EQ(listed.value["files"][0]["name"], "Pasted image.jpg");
    EXPECT_EQ(listed.value["files"][0]["size"], 4);
    Answer bytes = take(listed.value["files"][0]["id"]);
    ASSERT_EQ(bytes.form, Answer::Form::Bytes);
    EXPECT_EQ(bytes.bytes, (clipboard::Bytes{0xff, 0xd8, 0xff, 0xe0}));

    // Copied files come first; the picture beside them is not listed.
    fake.uris = clipboard::file_uri(file("a.txt", "a"));
    listed = list();
    ASSERT_EQ(listed.value["files"].size(), 1u);
    EXPECT_EQ(listed.value["files"][0]["name"], "a.txt");

    fake.uris.clear();
    fake.picture.reset();
    EXPECT_EQ(list().value["files"].size(), 0u);
}

TEST(ClipboardFilesWithoutHost, ListingNeedsTheClipboard) {
    // Installs no host itself and relies on the fixture's TearDown having taken its own out.
    EXPECT_EQ(clipboard::read_clipboard_files(nullptr).error(), "Quarn couldn’t reach the clipboard. Try again.");
}

}  // namespace
