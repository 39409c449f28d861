/*
 * Tests putting pictures and library files on the clipboard. Copy commands go through the
 * Dispatcher to FakeClipboard, which notes each write as a string, so a test can check both the
 * answer and what would have been replaced. An image is re-encoded as PNG, while a file is offered
 * by its URI: either the library file itself or a renamed copy under copies(). A refused command
 * must leave the list of writes empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "documents/clipboard.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

// Records what would replace the clipboard; a write may be refused.
struct FakeClipboard : clipboard::ClipboardHost {
    // One entry for each replacement, in order; the prefix "png:" or "file:" tells which kind of
    // write it was.
    std::vector<std::string> writes;
    // Gives the same three bytes for any picture, so "png:PNG" in the writes proves that the
    // encoder's output was used and not the source bytes.
    Result<clipboard::Bytes> encode_png(const clipboard::Bytes& picture) override {
        return clipboard::Bytes{'P', 'N', 'G'};
    }
    Status write_png(clipboard::Bytes png) override {
        writes.push_back("png:" + std::string(png.begin(), png.end()));
        return {};
    }
    Status write_file(const fs::path& path) override {
        writes.push_back("file:" + clipboard::file_uri(path));
        return {};
    }
};

// Only the eight-byte PNG signature and some filler, not a picture that could be decoded; that is
// enough because the fake encoder ignores its input.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
const std::string kGif = "GIF89a....";

struct ClipboardTest : ::testing::Test {
    test::TempHome home;
    FakeClipboard fake;
    ManagedState state;
    Dispatcher d{nullptr, &state};
    fs::path item = home.library() / "items" / "item-1";

    void SetUp() override { clipboard::install_host(&fake); }
    void TearDown() override { clipboard::install_host(nullptr); }

    // The path is relative to the library folder. A null file_name asks for the library file
    // itself; a string asks for a copy under that name.
    Answer copy(const std::string& path, const std::string& kind, json file_name = nullptr) {
        Call c;
        c.name = "copy_library_file_to_clipboard";
        c.arguments = {{"path", path}, {"kind", kind}, {"fileName", file_name}};
        return d.call(std::move(c));
    }
    // Holds one folder for each item, so a copy lies at a path such as item-1/One.pdf below it.
    fs::path copies() const { return home.path() / ".cache" / "app.quarn.desktop" / "copied-files"; }
};

// The ASSERT ends only this helper; the calling test goes on with its next line.
void expect_rejection(const Answer& a, const std::string& sentence) {
    ASSERT_EQ(a.form, Answer::Form::Rejection) << a.value.dump();
    EXPECT_EQ(a.rejection, sentence);
}

TEST_F(ClipboardTest, APictureGoesOnAsItArrives) {
    Call c;
    c.name = "copy_picture_to_clipboard";
    c.raw = true;
    c.bytes = {'n', 'o', 't'};
    EXPECT_EQ(d.call(std::move(c)).form, Answer::Form::Json);
    // The bytes are no picture and still arrive unchanged, so this command neither checks nor
    // re-encodes them.
    EXPECT_EQ(fake.writes, std::vector<std::string>{"png:not"});
}

TEST_F(ClipboardTest, AnImageIsReencodedAsPng) {
    test::write_file(item / "files/photo.png", kPng);
    EXPECT_EQ(copy("items/item-1/files/photo.png", "image").form, Answer::Form::Json);
    EXPECT_EQ(fake.writes, std::vector<std::string>{"png:PNG"});
}

TEST_F(ClipboardTest, AGifOrMissingImageFailsAndLeavesTheClipboardAlone) {
    test::write_file(item / "files/anim.gif", kGif);
    expect_rejection(copy("items/item-1/files/anim.gif", "image"), "Could not read the saved image.");
    expect_rejection(copy("items/item-1/files/gone.png", "image"), "Could not read the saved image.");
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(ClipboardTest, AFileWithoutANameIsOfferedItselfEvenWhenMissing) {
    // No such file was written: without a name only the path is offered, and the contents are not
    // needed.
    ASSERT_EQ(copy("items/item-1/files/original.pdf", "file").form, Answer::Form::Json);
    EXPECT_EQ(fake.writes, std::vector<std::string>{"file:" + clipboard::file_uri(item / "files/original.pdf")});
}

// One requested name, and whether it leads to a renamed copy or to the library file being offered
// instead.
struct NameCase {
    const char* file_name;
    bool copied;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class ClipboardNames : public ClipboardTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ClipboardNames, OnlyAPlainNameMakesACopy) {
    test::write_file(item / "files/original.pdf", "pdf");
    // An unsuitable name is no error: the command still succeeds and offers the original file.
    ASSERT_EQ(copy("items/item-1/files/original.pdf", "file", GetParam().file_name).form, Answer::Form::Json);
    ASSERT_EQ(fake.writes.size(), 1u);
    const fs::path offered = GetParam().copied ? copies() / "item-1" / GetParam().file_name : item / "files/original.pdf";
    EXPECT_EQ(fake.writes[0], "file:" + clipboard::file_uri(offered));
    if (GetParam().copied) {
        EXPECT_EQ(test::read_file(offered), "pdf");
    }
}

// A leading dot, either kind of slash and an empty name each rule out a copy. The empty name
// arrives as an empty JSON string, not as null.
INSTANTIATE_TEST_SUITE_P(Table, ClipboardNames,
                         ::testing::Values(NameCase{"Annual report.pdf", true}, NameCase{".hidden.pdf", false},
                                           NameCase{"a/b.pdf", false}, NameCase{"a\\b.pdf", false},
                                           NameCase{"", false}));

TEST_F(ClipboardTest, ACopyReplacesTheItemsEarlierCopyOnly) {
    test::write_file(item / "files/one.pdf", "1");
    test::write_file(item / "files/two.pdf", "2");
    test::write_file(home.library() / "items/item-2/files/other.pdf", "3");
    // The copy for item-2 is made first, so both later copies for item-1 have the chance to remove
    // it wrongly.
    ASSERT_EQ(copy("items/item-2/files/other.pdf", "file", "Other.pdf").form, Answer::Form::Json);
    ASSERT_EQ(copy("items/item-1/files/one.pdf", "file", "One.pdf").form, Answer::Form::Json);
    ASSERT_EQ(copy("items/item-1/files/two.pdf", "file", "Two.pdf").form, Answer::Form::Json);
    EXPECT_FALSE(fs::exists(copies() / "item-1/One.pdf"));
    EXPECT_EQ(test::read_file(copies() / "item-1/Two.pdf"), "2");
    EXPECT_EQ(test::read_file(copies() / "item-2/Other.pdf"), "3");
}

TEST_F(ClipboardTest, TheCopyFolderIsPrivate) {
    test::write_file(item / "files/one.pdf", "1");
    ASSERT_EQ(copy("items/item-1/files/one.pdf", "file", "One.pdf").form, Answer::Form::Json);
    struct stat st {};
    // lstat looks at the folder itself and would not follow a link in its place.
    ASSERT_EQ(::lstat(copies().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ClipboardTest, ALinkInPlaceOfTheCopyFolderIsRefused) {
    test::write_file(item / "files/one.pdf", "1");
    fs::create_directories(home.path() / "shared");
    // Only the parent is created, which leaves the last folder's name free for the link.
    fs::create_directories(copies().parent_path());
    fs::create_directory_symlink(home.path() / "shared", copies());
    expect_rejection(copy("items/item-1/files/one.pdf", "file", "One.pdf"), "Could not prepare the file for copying.");
    // Nothing was written through the link before the refusal.
    EXPECT_TRUE(fs::is_empty(home.path() / "shared"));
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(ClipboardTest, AMissingFileWithANameFailsTheCopy) {
    // Unlike an offer without a name, a renamed copy needs the file's contents, so a missing file
    // fails here.
    expect_rejection(copy("items/item-1/files/gone.pdf", "file", "Gone.pdf"), "Could not prepare the file for copying.");
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(ClipboardTest, DotDotIsRefusedBeforeTheClipboard) {
    // "items/.." is the library folder and the next ".." its parent, so the path leaves the
    // library whether or not the file exists.
    expect_rejection(copy("items/../../etc/passwd", "file", "x.txt"), "That path is outside the library.");
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(ClipboardTest, FileUrisArePercentEncoded) {
    // A bare # would start a fragment and a bare % would read as an escape, so they become %23 and
    // %25, and the space %20. The slashes stay.
    EXPECT_EQ(clipboard::file_uri("/home/ann/Quarn/a b#c%.pdf"), "file:///home/ann/Quarn/a%20b%23c%25.pdf");
}

TEST(ClipboardWithoutHost, ACopyWithoutAClipboardSaysSo) {
    test::TempHome home;
    // Clears the host itself, so the result does not depend on which test ran before.
    clipboard::install_host(nullptr);
    EXPECT_EQ(clipboard::copy_picture_to_clipboard(nullptr, {}).error(), "Quarn couldn’t reach the clipboard. Try again.");
}

}  // namespace
