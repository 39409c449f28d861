/*
 * Checks how a path under a library root is resolved, how a whole file is replaced, and what the
 * listing, size and iCloud helpers report. Tests on the fixture work in a temporary home folder
 * that the code under test finds through environment variables such as HOME and
 * QUARN_ICLOUD_FOLDER, while the pure text helpers run without it. The write tests share one
 * pattern: write, read the target back, then look in its folder for leftover temporary files.
 * Error sentences are compared word for word, so rewording a message in the library breaks tests
 * here.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "library/library_files.h"
#include "services/icloud_drive.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::library_files;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOutside = "That path is outside the library.";
constexpr const char* kNoICloud = "iCloud Drive isn't available on this device.";

// GoogleTest builds a new fixture for each test, so no test sees files from another. lib() gives
// the path without creating the folder, and some tests depend on it being absent at the start.
struct LibraryFilesTest : ::testing::Test {
    test::TempHome home;
    fs::path lib() const { return home.library(); }
};

// Not recursive. directory_iterator throws when the folder is missing, so the folder has to exist
// before this is called.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Matching the suffix alone covers both "c.txt.partial" and "c.txt.1-1-00000000.partial", so
// callers needn't know how the middle of a temporary name is built.
std::set<std::string> partial_files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& name : names_in(folder))
        if (name.ends_with(".partial")) names.insert(name);
    return names;
}

}  // namespace

TEST(LibraryRootReader, ReadsExactNamesAndOneKeyNullObjects) {
    // A braced string and value become a key and its value in nlohmann, so {{"icloud", nullptr}}
    // is {"icloud":null}. Another value under the key, a second key, other letter case or a
    // trailing space gives no root.
    struct Case {
        nlohmann::json value;
        std::optional<LibraryRoot> root;
    } cases[] = {
        {"library", LibraryRoot::library},
        {"icloud", LibraryRoot::icloud},
        {{{"library", nullptr}}, LibraryRoot::library},
        {{{"icloud", nullptr}}, LibraryRoot::icloud},
        {"Library", std::nullopt},
        {"ICLOUD", std::nullopt},
        {"library ", std::nullopt},
        {{{"icloud", 1}}, std::nullopt},
        {{{"icloud", nullptr}, {"library", nullptr}}, std::nullopt},
        {nlohmann::json::object(), std::nullopt},
        {nullptr, std::nullopt},
        {nlohmann::json::array({"library"}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(read_library_root(c.value), c.root);
    }
}

TEST_F(LibraryFilesTest, ResolveFollowsThePathTable) {
    // A leading "/" and a NUL are refused, and so is ".." as a component anywhere, even in
    // "a/../b", which would stay inside. A "." is refused in front ("./a") but passes later
    // ("a/./b"). "..." and a backslash are ordinary name characters. The NUL rows give a length,
    // because a string built from the literal alone would stop at the NUL and test just ".." and
    // "a".
    struct Case {
        std::string path;
        bool accepted;
    } cases[] = {
        {"items/a/item.json", true}, {".local/index.sqlite", true}, {"a//b", true}, {"a/./b", true},
        {"a/", true},                {"a/.", true},                 {"...", true},  {"a\\b", true},
        {"~/x y", true},             {"", true},                    {"/etc/hosts", false},
        {"//x", false},              {".", false},                  {"./a", false}, {"..", false},
        {"../a", false},             {"a/..", false},               {"a/../b", false},
        {std::string("..\0", 3), false}, {std::string("a\0/b", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path: " + c.path);
        auto r = resolve(LibraryRoot::library, c.path);
        if (c.accepted) {
            // native() compares the exact text. Comparing fs::path objects goes component by
            // component and would call "a//b" and "a/b" equal, hiding a change to the path.
            ASSERT_TRUE(r.ok()) << r.error();
            // Appended as written, never normalised; the empty path gives the root with a "/".
            EXPECT_EQ(r->native(), lib().native() + "/" + c.path);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), kOutside);
        }
    }
}

TEST_F(LibraryFilesTest, ARefusedPathCreatesNoFolderAndAsksNoICloud) {
    auto r = resolve(LibraryRoot::library, "../x");
    ASSERT_FALSE(r.ok());
    // The path text is checked before the root is prepared. With the order reversed, the refused
    // call would leave an empty library folder behind.
    EXPECT_FALSE(fs::exists(lib()));

    // Without iCloud Drive a refused path still reports "outside" first.
    r = resolve(LibraryRoot::icloud, "a/../b");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kOutside);
    // The same root with an acceptable path: now the missing iCloud folder is what gets reported.
    r = resolve(LibraryRoot::icloud, "a/b");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kNoICloud);

    // With a stand-in folder, a refused path doesn't create it.
    fs::path cloud = home.path() / "cloud" / "Documents";
    setenv("QUARN_ICLOUD_FOLDER", cloud.c_str(), 1);
    EXPECT_EQ(resolve(LibraryRoot::icloud, "/x").error(), kOutside);
    EXPECT_FALSE(fs::exists(cloud));
    auto ok = resolve(LibraryRoot::icloud, "a/b");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->native(), cloud.native() + "/a/b");
    EXPECT_TRUE(fs::is_directory(cloud));
}

TEST_F(LibraryFilesTest, TheLibraryFolderIsCreatedAgainWhenItHasGone) {
    ASSERT_TRUE(library_folder().ok());
    // Removing the folder after a successful call shows that resolve looks at the disk again and
    // doesn't rely on the folder having been made earlier.
    fs::remove_all(lib());
    auto r = resolve(LibraryRoot::library, "items/x");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(fs::is_directory(lib()));
    // Resolving "items/x" makes the root alone; "items" is left to the write, which creates
    // missing parents.
    EXPECT_TRUE(fs::is_empty(lib()));
}

TEST_F(LibraryFilesTest, AFileNamedQuarnInTheHomeFolderIsAnError) {
    // A plain file now holds the folder's name, so the folder can't be created, and resolve passes
    // on that same sentence.
    test::write_file(lib(), "not a folder");
    auto r = library_folder();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Couldn't create the Quarn folder.");
    EXPECT_EQ(resolve(LibraryRoot::library, "a").error(), "Couldn't create the Quarn folder.");
}

TEST_F(LibraryFilesTest, TheFolderPathTextReplacesBytesThatAreNotUtf8) {
    // A lone E9 byte is an incomplete UTF-8 sequence. The returned text has U+FFFD (EF BF BD) in
    // its place, while the folder on disk keeps the raw byte, so in this case the text no longer
    // names the real folder.
    fs::path odd = home.path() / "caf\xE9";
    setenv("HOME", odd.c_str(), 1);
    auto r = library_folder_path();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, home.path().string() + "/caf\xEF\xBF\xBD/Quarn");
    EXPECT_TRUE(fs::is_directory(odd / "Quarn"));
}

TEST(PlainFileName, AcceptsOneComponentWithNoDotInFront) {
    // Stricter than resolve: a backslash and a leading dot are refused here, though resolve takes
    // "a\\b" and ".local/index.sqlite". A trailing dot passes.
    std::pair<std::string, bool> cases[] = {
        {"photo.png", true},   {"a name with spaces.txt", true}, {"", false},
        {"..", false},         {".hidden", false},               {"a/b", false},
        {"a\\b", false},       {std::string("a\0b", 3), false},  {"x.", true},
    };
    for (const auto& [name, plain] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(is_plain_file_name(name), plain);
    }
}

TEST(HeaderReader, DecodesPercentEscapesAndRefusesWhatIsNotText) {
    // There are two stages with two sentences. A raw value with a line break or a byte outside
    // ASCII counts as missing, even if its escapes are fine ("%c3%A9t" followed by raw bytes). A
    // plain value whose decoded bytes aren't UTF-8, such as "%FF", isn't valid. A "%" without two
    // hex digits stays as written, "+" isn't turned into a space, and an empty header is accepted.
    struct Case {
        std::optional<std::string> value;  // nothing: header absent
        std::string expected;              // decoded text, or the error sentence
        bool ok;
    } cases[] = {
        {"items%2Fa%2Fitem.json", "items/a/item.json", true},
        {"100%", "100%", true},
        {"%zz", "%zz", true},
        {"%4", "%4", true},
        {"a+b", "a+b", true},
        {"%c3%A9t\xC3\xA9", "Missing the x-quarn-path header.", false},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9", true},
        {"tab\there", "tab\there", true},
        {"", "", true},
        {"%FF", "The x-quarn-path header isn't valid.", false},
        {"caf\xC3\xA9", "Missing the x-quarn-path header.", false},
        {"line\nbreak", "Missing the x-quarn-path header.", false},
        {std::nullopt, "Missing the x-quarn-path header.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        Headers headers{{"X-Other", "x"}};
        if (c.value) headers.emplace("X-Quarn-Path", *c.value);  // names compare without case
        auto r = header(headers, "x-quarn-path");
        ASSERT_EQ(r.ok(), c.ok);
        // The ASSERT before this makes c.ok agree with r.ok(), so the value is read on success and
        // the error on failure.
        EXPECT_EQ(c.ok ? *r : r.error(), c.expected);
    }
}

TEST_F(LibraryFilesTest, AWholeFileWriteCreatesParentsAndReplacesTheTarget) {
    fs::path target = lib() / "a" / "b" / "c.txt";
    ASSERT_TRUE(write_whole_file(target, std::string_view("first")).ok());
    EXPECT_EQ(test::read_file(target), "first");
    ASSERT_TRUE(write_whole_file(target, std::string_view("second, longer")).ok());
    EXPECT_EQ(test::read_file(target), "second, longer");
    // The temporary file is made beside the target, since a rename replaces a file in one step
    // just within one filesystem. A leftover would therefore show up in this folder.
    EXPECT_TRUE(partial_files_in(target.parent_path()).empty());
}

TEST_F(LibraryFilesTest, AStalePartialFileDoesNotDisturbTheNextWrite) {
    fs::path target = lib() / "c.txt";
    test::write_file(target, "old");
    test::write_file(lib() / "c.txt.partial", "left by a crash");
    test::write_file(lib() / "c.txt.1-1-00000000.partial", "left by another crash");
    ASSERT_TRUE(write_whole_file(target, std::string_view("new")).ok());
    EXPECT_EQ(test::read_file(target), "new");
    // The plain ".partial" name must be gone after the write; the numbered one isn't checked
    // either way.
    EXPECT_FALSE(fs::exists(lib() / "c.txt.partial"));
}

TEST_F(LibraryFilesTest, WriteFailuresLeaveTheTargetAndNoTemporaryFile) {
    // A file standing where the parent folder should be.
    test::write_file(lib() / "a", "a file");
    auto s = write_whole_file(lib() / "a" / "b" / "c.txt", std::string_view("x"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Couldn't create the folder.");
    EXPECT_EQ(test::read_file(lib() / "a"), "a file");
    // The blocked parent is noticed before a temporary file is made, so "a" is still the sole
    // entry.
    EXPECT_EQ(names_in(lib()), std::set<std::string>{"a"});

    // A folder at the target: the rename fails and the temporary file goes.
    fs::create_directories(lib() / "folder" / "inside");
    s = write_whole_file(lib() / "folder", std::string_view("x"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Couldn't finish saving the file.");
    EXPECT_TRUE(fs::is_directory(lib() / "folder" / "inside"));
    EXPECT_TRUE(partial_files_in(lib()).empty());

    // A folder where no file can be made.
    s = write_whole_file("/proc/quarn-cannot-write-here", std::string_view("x"));
    // /proc exists, so the parent folder is no obstacle, but the kernel refuses new files there
    // even to root. A folder with its write permission removed wouldn't stop a test run as root.
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Couldn't save the file.");

    // A bare name has an empty parent_path(), so the write is refused and doesn't fall back to the
    // current directory.
    s = write_whole_file("no-folder.txt", std::string_view("x"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "That path has no folder.");
}

TEST_F(LibraryFilesTest, AVeryLongNameStillGetsATemporaryFile) {
    // Common Linux filesystems allow 255 bytes in a name. 250 plus the 8 of ".partial" is 258, so
    // a temporary name made by adding the suffix to the full name couldn't be created.
    fs::path target = lib() / std::string(250, 'n');
    ASSERT_TRUE(write_whole_file(target, std::string_view("long")).ok());
    EXPECT_EQ(test::read_file(target), "long");
    EXPECT_TRUE(partial_files_in(lib()).empty());
}

TEST_F(LibraryFilesTest, TwoWritersOfOneFileNeverMixTheirBytes) {
    fs::path target = lib() / "collections.json";
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    // The target must exist before the reader starts, or its first read would match neither text
    // and count as a failure.
    ASSERT_TRUE(write_whole_file(target, std::string_view(a)).ok());
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 30; ++i)
            if (!write_whole_file(target, std::string_view(bytes)).ok()) ++failures;
    };
    // Each read must give one text whole. A file that was cut short, empty or mixed differs from
    // both strings and counts.
    std::thread reader([&] {
        while (!done) {
            std::string seen = test::read_file(target);
            if (seen != a && seen != b) ++failures;
        }
    });
    // std::thread copies the strings it is given, while both writers share target and the atomic
    // counter by reference.
    std::thread w1(writer, a), w2(writer, b);
    w1.join();
    w2.join();
    // Set after both writers have ended, so the reader overlaps their whole run. It is joined
    // before the counter is checked and before the locals it refers to go away.
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(partial_files_in(lib()).empty());
}

TEST_F(LibraryFilesTest, AWriteKilledHalfWayLeavesTheOldFileWhole) {
    fs::path target = lib() / "items" / "big.bin";
    test::write_file(target, "old content");
    // 256 MiB, so that the write lasts long enough to be caught between its first and last byte.
    const std::string big(256u << 20, 'x');
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write_whole_file(target, std::string_view(big));
        // _exit keeps the child from returning into GoogleTest, where it would go on to run the
        // remaining tests as a second copy, and skips exit handlers inherited from the parent.
        _exit(0);
    }
    // Kill the writer once its temporary file has bytes in it but is not yet complete.
    bool caught = false;
    // Polls without sleeping, since the time between the first byte and the full size is short.
    // The round limit ends the loop if the moment is missed.
    for (int i = 0; i < 200000 && !caught; ++i) {
        for (const auto& name : partial_files_in(target.parent_path())) {
            std::error_code ec;
            // The writer can rename the file between the listing and this call. The error code
            // makes that another round of polling, where the throwing form would end the test.
            auto size = fs::file_size(target.parent_path() / name, ec);
            if (!ec && size > 0 && size < big.size()) {
                kill(child, SIGKILL);
                caught = true;
                break;
            }
        }
    }
    int status = 0;
    // Reaps the child before any ASSERT can leave the test, and makes sure it has ended before the
    // target is read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(caught) << "the writer finished before it could be stopped";
    // A signal sent just after the child had finished would leave a normal exit status, and the
    // test would then prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(test::read_file(target), "old content");

    // The temporary file left behind is hidden and does not stop the next write.
    ASSERT_TRUE(write_whole_file(target, std::string_view("next")).ok());
    EXPECT_EQ(test::read_file(target), "next");
}

TEST_F(LibraryFilesTest, FolderSizeCountsFilesButNoTemporaryOneAndNeverFollowsLinks) {
    EXPECT_EQ(folder_size(lib() / "missing"), 0u);
    // The sum is 5 for a.txt, 0 for empty and 10 for .local/index.sqlite, so 15. Counting the
    // partial file would give 18, and following a link would add 100,000 or more.
    test::write_file(lib() / "a.txt", "12345");
    test::write_file(lib() / "empty", "");
    test::write_file(lib() / ".local" / "index.sqlite", "1234567890");
    test::write_file(lib() / "items" / "x" / "item.json.partial", "123");
    test::write_file(home.path() / "big" / "file", std::string(100000, 'z'));
    fs::create_directory_symlink(home.path() / "big", lib() / "linked-folder");
    fs::create_symlink(home.path() / "big" / "file", lib() / "linked-file");
    // The temporary file is no file of the library.
    EXPECT_EQ(folder_size(lib()), 15u);
    // A file given in place of a folder counts as 0, not as its 5 bytes.
    EXPECT_EQ(folder_size(lib() / "a.txt"), 0u);
}

TEST(ListingFilter, HidesSystemFilesPartialFilesAndNamesThatAreNotUtf8) {
    // System names match in exact case, so "Thumbs.db" is hidden and "thumbs.db" shown. The suffix
    // needs its dot, so "partial" is shown, and a leading dot alone hides nothing.
    std::pair<std::string, bool> cases[] = {
        {".DS_Store", false}, {"Thumbs.db", false}, {"desktop.ini", false}, {"x.partial", false},
        {".partial", false},  {"caf\xE9", false},   {".local", true},       {"DS_Store", true},
        {"thumbs.db", true},  {"Desktop.ini", true}, {"partial", true},     {"items", true},
        {".item.json.icloud", true},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listing_shows(name), shown);
    }
}

TEST_F(LibraryFilesTest, TheICloudStandInIsReadOnEveryCall) {
    EXPECT_EQ(icloud_drive::container_folder(), std::nullopt);
    // An empty value counts the same as an unset one.
    setenv("QUARN_ICLOUD_FOLDER", "", 1);
    EXPECT_EQ(icloud_drive::container_folder(), std::nullopt);

    fs::path cloud = home.path() / "Mobile Documents" / "Documents";
    setenv("QUARN_ICLOUD_FOLDER", cloud.c_str(), 1);
    EXPECT_EQ(icloud_drive::container_folder(), cloud);
    // Asking for the container creates it, missing parent included.
    EXPECT_TRUE(fs::is_directory(cloud));

    test::write_file(home.path() / "a-file", "x");
    setenv("QUARN_ICLOUD_FOLDER", (home.path() / "a-file").c_str(), 1);
    EXPECT_EQ(icloud_drive::container_folder(), std::nullopt);

    unsetenv("QUARN_ICLOUD_FOLDER");
    EXPECT_EQ(icloud_drive::container_folder(), std::nullopt);
    // Succeeds with no container set and for a file that was never made, so a caller needn't check
    // for iCloud first.
    EXPECT_TRUE(icloud_drive::request_download(cloud / "x").ok());
}
