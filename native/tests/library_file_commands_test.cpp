#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOutside = "That path is outside the library.";
constexpr const char* kNoICloud = "iCloud Drive isn't available on this device.";

// gtest builds a new fixture for each test, so no files or state pass between them through these
// members. The order matters: d is given the address of state, so state has to be declared before
// it and is destroyed after it.
struct LibraryFileCommandsTest : ::testing::Test {
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};

    fs::path lib() const { return home.library(); }

    Answer call(const std::string& name, json args = json::object()) {
        Call c;
        c.name = name;
        c.arguments = std::move(args);
        return d.call(std::move(c));
    }
    // The root is JSON rather than a string because commands take it in two forms, "icloud" or
    // {"icloud": null}.
    Answer on(const std::string& name, const json& root, const std::string& path) {
        return call(name, {{"root", root}, {"path", path}});
    }
    Answer write_bytes(Bytes body, Headers headers) {
        Call c;
        c.name = "write_library_bytes";
        c.raw = true;
        c.bytes = std::move(body);
        c.headers = std::move(headers);
        return d.call(std::move(c));
    }
    // Only names the folder; it comes into being when a test or a command first writes below it.
    // The last argument of setenv makes the new value replace one already set.
    fs::path use_icloud_stand_in() {
        fs::path cloud = home.path() / "cloud" / "Documents";
        setenv("QUARN_ICLOUD_FOLDER", cloud.c_str(), 1);
        return cloud;
    }
};

// The ASSERT leaves only this helper, so a wrong form skips the value comparison but the calling
// test goes on. The rejection is printed because it tells why no JSON came back.
void expect_value(const Answer& a, const json& value) {
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(a.value, value);
}

void expect_rejection(const Answer& a, const std::string& sentence) {
    ASSERT_EQ(a.form, Answer::Form::Rejection) << a.value.dump();
    EXPECT_EQ(a.rejection, sentence);
}

// Folder order isn't fixed, so names are compared as a set. A set also hides duplicates, which is
// why the caller checks the size of the list as well.
std::set<std::string> names_of(const json& list) {
    std::set<std::string> names;
    for (const auto& n : list) names.insert(n.get<std::string>());
    return names;
}

}  // namespace

// Null means that nothing is there, whether the file or a folder above it is missing. What exists
// but can't be read as text is a rejection: a folder, bytes that aren't UTF-8 (0xFF never occurs
// in it), or a path that runs through a plain file.
TEST_F(LibraryFileCommandsTest, ReadTextAnswersNullOnlyForWhatIsMissing) {
    test::write_file(lib() / "items" / "a" / "item.json", "{\"id\":\"a\"}\n");
    test::write_file(lib() / "bad.txt", "ok \xFF no");
    test::write_file(lib() / "file", "x");
    struct Case {
        const char* path;
        // When ok is false, this holds the expected rejection sentence instead of the text.
        json value;  // null also for a missing file
        bool ok;
    } cases[] = {
        {"items/a/item.json", "{\"id\":\"a\"}\n", true},
        {"items/missing.json", nullptr, true},
        {"missing-folder/x/item.json", nullptr, true},
        {"items", "Couldn't read items.", false},
        {"bad.txt", "Couldn't read bad.txt.", false},
        {"file/inside.json", "Couldn't read file/inside.json.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Answer a = on("read_library_text", "library", c.path);
        if (c.ok) expect_value(a, c.value);
        else expect_rejection(a, c.value.get<std::string>());
    }
}

TEST_F(LibraryFileCommandsTest, TextWritesCreateFoldersAndReplaceWhole) {
    expect_value(call("write_library_text", {{"root", "library"}, {"path", "items/new/item.json"}, {"text", "one"}}),
                 nullptr);
    // Same root in its object form, so this write must land on the file made above and replace
    // "one".
    expect_value(call("write_library_text", {{"root", {{"library", nullptr}}}, {"path", "items/new/item.json"},
                                             {"text", "two"}}),
                 nullptr);
    expect_value(on("read_library_text", "library", "items/new/item.json"), "two");
}

TEST_F(LibraryFileCommandsTest, BytesTravelRawBothWays) {
    // Bytes that any detour through text would damage: 0xFF and a lone 0x80 aren't UTF-8, 0xC3
    // 0x28 is a broken pair, and 0x00 ends a C string.
    const Bytes bytes{0xFF, 0x00, 0xC3, 0x28, 0x80, '\n'};
    // Header values are percent-decoded, so %20 here is the plain space in the JSON path read
    // below.
    expect_value(write_bytes(bytes, {{"x-quarn-root", "library"}, {"x-quarn-path", "items/a/files/original%20x.bin"}}),
                 nullptr);
    Answer a = on("read_library_bytes", "library", "items/a/files/original x.bin");
    ASSERT_EQ(a.form, Answer::Form::Bytes) << a.rejection;
    EXPECT_EQ(a.bytes, bytes);
    // Unlike the text read, which answers null, the byte read rejects a missing file.
    expect_rejection(on("read_library_bytes", "library", "items/a/none.bin"), "Couldn't read items/a/none.bin.");
}

// Most rows break more than one rule, and the sentence shows which check comes first: root header,
// its decoding, path header, climbing path, then iCloud. In the second row the path climbs too,
// yet the missing root is reported. "..%2Fx" is refused only because it is decoded to "../x"
// before the check, and a path header with raw non-ASCII bytes counts as missing.
TEST_F(LibraryFileCommandsTest, WriteBytesChecksItsInputsInOrder) {
    struct Case {
        Headers headers;
        std::string sentence;
    } cases[] = {
        {{}, "Missing the x-quarn-root header."},
        {{{"x-quarn-path", "../x"}}, "Missing the x-quarn-root header."},
        {{{"x-quarn-root", "%FF"}}, "The x-quarn-root header isn't valid."},
        {{{"x-quarn-root", "library"}}, "Missing the x-quarn-path header."},
        {{{"x-quarn-root", "icloud"}, {"x-quarn-path", "caf\xC3\xA9"}}, "Missing the x-quarn-path header."},
        {{{"x-quarn-root", "icloud"}, {"x-quarn-path", "..%2Fx"}}, kOutside},
        {{{"x-quarn-root", "icloud"}, {"x-quarn-path", "x"}}, kNoICloud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        expect_rejection(write_bytes(Bytes{1}, c.headers), c.sentence);
    }
    // Refused writes must not even create the library folder.
    EXPECT_FALSE(fs::exists(lib()));

    // The same command without the raw flag is refused, although its JSON names a good root and
    // path.
    Call json_body;
    json_body.name = "write_library_bytes";
    json_body.arguments = {{"root", "library"}, {"path", "x"}};
    expect_rejection(d.call(json_body), "Send the file as raw bytes.");
}

TEST_F(LibraryFileCommandsTest, AnyRootWordButIcloudWritesIntoTheLibrary) {
    for (const char* word : {"ICLOUD", "Library", "dropbox", ""}) {
        SCOPED_TRACE(word);
        expect_value(write_bytes(Bytes{'o', 'k'}, {{"x-quarn-root", word}, {"x-quarn-path", "w.txt"}}), nullptr);
        EXPECT_EQ(test::read_file(lib() / "w.txt"), "ok");
        // Removed so that the next word has to write the file itself.
        fs::remove(lib() / "w.txt");
    }
}

// Ten names go in and four come out. System clutter, names ending in ".partial" and the name that
// isn't UTF-8 are dropped, but the dot folder .local stays, as does "DS_Store" without its dot.
TEST_F(LibraryFileCommandsTest, ListingAnswersFilteredBareNames) {
    for (const char* name : {".local/index.sqlite", "items/a/item.json", ".DS_Store", "Thumbs.db", "desktop.ini",
                             "x.partial", ".partial", "DS_Store", "notes.txt", "caf\xE9"})
        test::write_file(lib() / name, "x");
    Answer a = on("list_library_folder", "library", "");
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(names_of(a.value), (std::set<std::string>{".local", "items", "DS_Store", "notes.txt"}));
    EXPECT_EQ(a.value.size(), 4u);

    expect_value(on("list_library_folder", "library", "items/a"), json::array({"item.json"}));
    // A missing folder lists as empty, while a file in a folder's place is a rejection.
    expect_value(on("list_library_folder", "library", "missing/folder"), json::array());
    expect_rejection(on("list_library_folder", "library", "notes.txt"), "Couldn't read the folder notes.txt.");
}

TEST_F(LibraryFileCommandsTest, RemovalTakesTreesAndLinksButNeverWhatALinkPointsAt) {
    test::write_file(lib() / "items" / "a" / "files" / "original.png", "png");
    test::write_file(home.path() / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(home.path() / "elsewhere", lib() / "link");
    fs::create_directory_symlink(home.path() / "elsewhere", lib() / "items" / "a" / "inner-link");

    expect_value(on("remove_library_path", "library", "link"), nullptr);
    // A plain exists would follow the link and call it gone if only its target had been deleted;
    // symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(lib() / "link")));
    expect_value(on("remove_library_path", "library", "items/a"), nullptr);
    EXPECT_FALSE(fs::exists(lib() / "items" / "a"));
    EXPECT_EQ(test::read_file(home.path() / "elsewhere" / "keep.txt"), "keep");

    // Removing what isn't there succeeds, even when the folders above it are missing, so a removal
    // can be repeated.
    expect_value(on("remove_library_path", "library", "items/missing"), nullptr);
    expect_value(on("remove_library_path", "library", "missing/folder/x"), nullptr);

    test::write_file(lib() / "one.txt", "1");
    expect_value(on("remove_library_path", "library", "one.txt"), nullptr);
    EXPECT_FALSE(fs::exists(lib() / "one.txt"));
}

// An empty path names the root itself. Both roots hold a file here, so a removal that got through
// would show.
TEST_F(LibraryFileCommandsTest, TheRootItselfIsNeverRemoved) {
    test::write_file(lib() / "items" / "a" / "item.json", "{}");
    fs::path cloud = use_icloud_stand_in();
    test::write_file(cloud / "library.json", "{}");
    for (const char* root : {"library", "icloud"}) {
        SCOPED_TRACE(root);
        expect_rejection(on("remove_library_path", root, ""), kOutside);
    }
    EXPECT_TRUE(fs::exists(lib() / "items" / "a" / "item.json"));
    EXPECT_TRUE(fs::exists(cloud / "library.json"));
}

TEST_F(LibraryFileCommandsTest, AClimbingPathFailsEveryPathCommandBeforeAnyWork) {
    for (const char* root : {"library", "icloud"}) {
        for (const char* name : {"read_library_text", "read_library_bytes", "list_library_folder", "remove_library_path"}) {
            SCOPED_TRACE(std::string(name) + " " + root);
            expect_rejection(on(name, root, "../x"), kOutside);
        }
        // Goes down one folder and up two, so it ends one level above the root although it doesn't
        // start with "..".
        expect_rejection(call("write_library_text", {{"root", root}, {"path", "a/../../x"}, {"text", ""}}), kOutside);
    }
    expect_rejection(call("download_icloud_file", {{"path", "../x"}}), kOutside);
    EXPECT_FALSE(fs::exists(lib()));
}

// The placeholder of item.json is .item.json.icloud in the same folder, with a dot in front and
// .icloud behind. After the request its content is found under the real name.
TEST_F(LibraryFileCommandsTest, TheStandInTurnsAPlaceholderIntoItsFileOnADownloadRequest) {
    fs::path cloud = use_icloud_stand_in();
    test::write_file(cloud / "items" / "a" / ".item.json.icloud", "{\"id\":\"a\"}");
    expect_value(call("download_icloud_file", {{"path", "items/a/item.json"}}), nullptr);
    EXPECT_FALSE(fs::exists(cloud / "items" / "a" / ".item.json.icloud"));
    EXPECT_EQ(test::read_file(cloud / "items" / "a" / "item.json"), "{\"id\":\"a\"}");
    // Asked again, or for a file without a placeholder, there is nothing to do.
    expect_value(call("download_icloud_file", {{"path", "items/a/item.json"}}), nullptr);
    expect_value(call("download_icloud_file", {{"path", "items/b/item.json"}}), nullptr);
}

TEST_F(LibraryFileCommandsTest, WithoutICloudDriveTheIcloudRootIsUnavailable) {
    for (const char* name : {"read_library_text", "read_library_bytes", "list_library_folder", "remove_library_path"}) {
        SCOPED_TRACE(name);
        expect_rejection(on(name, "icloud", "library.json"), kNoICloud);
    }
    expect_rejection(call("write_library_text", {{"root", "icloud"}, {"path", "x"}, {"text", ""}}), kNoICloud);
    expect_rejection(call("download_icloud_file", {{"path", "items/a/item.json"}}), kNoICloud);
    // Asking for the folder path isn't an error without iCloud; null tells the page there is none.
    expect_value(call("icloud_folder_path"), nullptr);
}

TEST_F(LibraryFileCommandsTest, TheICloudStandInServesTheIcloudRoot) {
    fs::path cloud = use_icloud_stand_in();
    expect_value(call("icloud_folder_path"), cloud.string());
    expect_value(write_bytes(Bytes{'m'}, {{"x-quarn-root", "icloud"}, {"x-quarn-path", "library.json"}}), nullptr);
    EXPECT_EQ(test::read_file(cloud / "library.json"), "m");
    test::write_file(cloud / "items" / "a" / ".item.json.icloud", "placeholder");
    // The listing gives the placeholder's own name, not the name of the file it stands for.
    expect_value(on("list_library_folder", {{"icloud", nullptr}}, "items/a"), json::array({".item.json.icloud"}));
    expect_value(call("download_icloud_file", {{"path", "items/a/item.json"}}), nullptr);
    expect_value(on("read_library_text", "icloud", "library.json"), "m");
    EXPECT_FALSE(fs::exists(lib()));
}

// Either command must create the folder when it is missing, so it is removed between the two
// calls. The final size is 5 + 2 = 7 bytes, which shows that files under .local count too.
TEST_F(LibraryFileCommandsTest, FolderPathAndSizeMakeTheLibraryFolder) {
    expect_value(call("library_folder_size"), 0);
    EXPECT_TRUE(fs::is_directory(lib()));
    fs::remove_all(lib());
    expect_value(call("library_folder_path"), lib().string());
    EXPECT_TRUE(fs::is_directory(lib()));
    test::write_file(lib() / ".local" / "index.sqlite", "12345");
    test::write_file(lib() / "items" / "a" / "item.json", "{}");
    expect_value(call("library_folder_size"), 7);
}

// A plain file sits where the folder should be. The read reports this as well, rather than null,
// because the library folder is made ready before the path is looked at.
TEST_F(LibraryFileCommandsTest, LibraryFolderErrorsReachThePage) {
    test::write_file(lib(), "a file named Quarn");
    expect_rejection(call("library_folder_path"), "Couldn't create the Quarn folder.");
    expect_rejection(call("library_folder_size"), "Couldn't create the Quarn folder.");
    expect_rejection(on("read_library_text", "library", "x"), "Couldn't create the Quarn folder.");
}

// Five paths give five answers in the same order, and a bad path yields an error in its own place
// without stopping the rest. A missing file has null text, an empty file "".
TEST_F(LibraryFileCommandsTest, BatchReadsAnswerEachPathInOrder) {
    test::write_file(lib() / ".local" / "inbox" / "b.json", "{\"b\":1}");
    test::write_file(lib() / ".local" / "inbox" / "a.json", "");
    fs::create_directories(lib() / "folder");
    expect_value(call("read_library_texts", {{"root", "library"},
                                             {"paths", {".local/inbox/b.json", "missing.json", ".local/inbox/a.json",
                                                        "folder", "../x"}}}),
                 json::array({json{{"text", "{\"b\":1}"}}, json{{"text", nullptr}}, json{{"text", ""}},
                              json{{"error", "Couldn't read folder."}}, json{{"error", kOutside}}}));
    expect_value(call("read_library_texts", {{"root", "library"}, {"paths", json::array()}}), json::array());
    // One path over the limit refuses the whole call, with no partial answer.
    expect_rejection(call("read_library_texts", {{"root", "library"}, {"paths", std::vector<std::string>(1001, "a")}}),
                     "Ask for at most 1,000 library files at once.");
}

// A missing path counts as removed, so a.json and gone.json give 2. In the second call the empty
// path names the root and is refused: b.json is already gone, the count stays at 1 and c.json is
// never reached.
TEST_F(LibraryFileCommandsTest, BatchRemovalStopsAtTheFirstPathThatStays) {
    for (const char* name : {"a.json", "b.json", "c.json"}) test::write_file(lib() / ".local" / "inbox" / name, "x");
    expect_value(call("remove_library_paths", {{"root", "library"}, {"paths", {".local/inbox/a.json", "gone.json"}}}),
                 json{{"removed", 2}});
    EXPECT_FALSE(fs::exists(lib() / ".local" / "inbox" / "a.json"));
    expect_value(call("remove_library_paths",
                      {{"root", "library"}, {"paths", {".local/inbox/b.json", "", ".local/inbox/c.json"}}}),
                 json{{"removed", 1}, {"error", kOutside}});
    EXPECT_FALSE(fs::exists(lib() / ".local" / "inbox" / "b.json"));
    EXPECT_TRUE(fs::exists(lib() / ".local" / "inbox" / "c.json"));
    expect_rejection(call("remove_library_paths", {{"root", "library"}, {"paths", std::vector<std::string>(1001, "a")}}),
                     "Ask for at most 1,000 library files at once.");
}
