/*
 * Checks how pictures and library files are saved into the downloads folder, by sending commands
 * through a dispatcher that works in a temporary home. A picture travels as raw bytes with its
 * name percent-encoded in a header; a library file is named by JSON arguments. Both must land
 * under a free name, numbered when the wanted one is taken, and a name that isn't plain must be
 * refused. The tests then look at the files on disk, since an answer alone doesn't show what was
 * written or left untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "documents/picture_downloads.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: home is built first, because downloads takes its path from it,
// and destroyed last, after the dispatcher and the state. The downloads folder itself isn't made
// here, so tests that need it create it.
struct PictureDownloadsTest : ::testing::Test {
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};
    fs::path downloads = home.path() / "Downloads";

    // The header is passed on as given, so a test must percent-encode the name itself. That also
    // lets it send broken encodings.
    Answer save(const std::string& header, const std::string& body = "png") {
        Call c;
        c.name = "save_picture_to_downloads";
        c.raw = true;
        c.bytes.assign(body.begin(), body.end());
        c.headers.emplace("x-quarn-file-name", header);
        return d.call(std::move(c));
    }
    // Shows the rejection sentence on failure, which tells why a save was refused.
    void expect_saved(const Answer& a) { EXPECT_EQ(a.form, Answer::Form::Json) << a.rejection; }
};

struct Candidate {
    std::string name;
    std::uint64_t n;
    std::string expected;
};

class CandidateNames : public ::testing::TestWithParam<Candidate> {};

// Number 1 stands for the name itself; from 2 on, the number goes before the last dot. So
// archive.tar.gz with 2 becomes archive.tar 2.gz, and a name without a dot gets it at the end.
TEST_P(CandidateNames, NumberTheStemBeforeTheLastDot) {
    EXPECT_EQ(picture_downloads::candidate_name(GetParam().name, GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CandidateNames,
                         ::testing::Values(Candidate{"Quote by Ada.png", 1, "Quote by Ada.png"},
                                           Candidate{"Quote by Ada.png", 2, "Quote by Ada 2.png"},
                                           Candidate{"archive.tar.gz", 2, "archive.tar 2.gz"},
                                           Candidate{"Quote", 2, "Quote 2"},
                                           Candidate{"Quote", 11, "Quote 11"}));

TEST_F(PictureDownloadsTest, ThreeSavesOfOneNameAreNumbered) {
    fs::create_directories(downloads);
    // Each save has different contents, so the checks below also show that a later save didn't
    // replace an earlier file.
    for (int i = 0; i < 3; ++i) expect_saved(save("Quote.png", "picture " + std::to_string(i)));
    EXPECT_EQ(test::read_file(downloads / "Quote.png"), "picture 0");
    EXPECT_EQ(test::read_file(downloads / "Quote 2.png"), "picture 1");
    EXPECT_EQ(test::read_file(downloads / "Quote 3.png"), "picture 2");
}

TEST_F(PictureDownloadsTest, GapsAreFilledFromTwoUpwards) {
    test::write_file(downloads / "Quote.png", "old");
    test::write_file(downloads / "Quote 3.png", "old 3");
    // Quote.png is taken and 2 is free, so 2 is used although 3 exists: the search takes the first
    // gap and doesn't continue after the highest number.
    expect_saved(save("Quote.png", "new"));
    EXPECT_EQ(test::read_file(downloads / "Quote 2.png"), "new");
    EXPECT_EQ(test::read_file(downloads / "Quote.png"), "old");
    EXPECT_EQ(test::read_file(downloads / "Quote 3.png"), "old 3");
}

// A test for regular files alone would call this name free, and the save would then fail on the
// folder.
TEST_F(PictureDownloadsTest, AFolderOfTheNameCountsAsTaken) {
    fs::create_directories(downloads / "Quote.png");
    expect_saved(save("Quote.png"));
    EXPECT_TRUE(fs::is_regular_file(downloads / "Quote 2.png"));
}

TEST_F(PictureDownloadsTest, ALinkIsNeverWrittenThrough) {
    test::write_file(home.path() / "elsewhere.txt", "keep");
    fs::create_directories(downloads);
    fs::create_symlink(home.path() / "elsewhere.txt", downloads / "Quote.png");
    // A dangling link too: creating through it would make a file where it points.
    fs::create_symlink(home.path() / "missing.txt", downloads / "Quote 2.png");
    expect_saved(save("Quote.png", "new"));
    EXPECT_EQ(test::read_file(home.path() / "elsewhere.txt"), "keep");
    // fs::exists follows links, so it reports a dangling one as absent. A search for a free name
    // built on it would pick Quote 2.png; here the link must count as taken, which leaves 3.
    EXPECT_FALSE(fs::exists(home.path() / "missing.txt"));
    EXPECT_EQ(test::read_file(downloads / "Quote 3.png"), "new");
}

TEST_F(PictureDownloadsTest, ANameWithoutExtensionIsFollowedByTwo) {
    test::write_file(downloads / "Quote", "old");
    expect_saved(save("Quote"));
    EXPECT_TRUE(fs::is_regular_file(downloads / "Quote 2"));
}

// %20 is a space, and %C3%B6 is the two UTF-8 bytes of one letter, so the bytes must be decoded
// together and not turned into a character each.
TEST_F(PictureDownloadsTest, ThePercentEncodedNameIsDecoded) {
    fs::create_directories(downloads);
    expect_saved(save("Quote%20by%20Z%C3%B6e.png"));
    EXPECT_TRUE(fs::is_regular_file(downloads / "Quote by Zöe.png"));
}

TEST_F(PictureDownloadsTest, NamesThatAreNotPlainAreRefusedAndNothingIsWritten) {
    fs::create_directories(downloads);
    // The check has to come after decoding: ..%2Fx.png holds no slash until it becomes ../x.png.
    // The others bring a leading dot, a backslash from %5C and a zero byte from %00.
    for (const char* header : {"..%2Fx.png", ".x.png", "a%5Cb.png", "", "%00.png"}) {
        SCOPED_TRACE(header);
        auto a = save(header);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, "The picture's name isn't a plain file name.");
    }
    EXPECT_TRUE(fs::is_empty(downloads));
    // This is where ../x.png would land when joined to the downloads folder, so an empty downloads
    // folder alone wouldn't prove the refusal.
    EXPECT_FALSE(fs::exists(home.path() / "x.png"));
}

TEST_F(PictureDownloadsTest, HeaderFailuresNameTheHeader) {
    Call c;
    c.name = "save_picture_to_downloads";
    c.raw = true;
    auto missing = d.call(std::move(c));
    EXPECT_EQ(missing.rejection, "Missing the x-quarn-file-name header.");
    // %FF decodes to a byte that can't occur in UTF-8. Only the header's name is looked for, so
    // the rest of the sentence may change.
    auto not_utf8 = save("%FF.png");
    ASSERT_EQ(not_utf8.form, Answer::Form::Rejection);
    EXPECT_NE(not_utf8.rejection.find("x-quarn-file-name"), std::string::npos);
}

TEST_F(PictureDownloadsTest, AnEmptyBodyIsSavedAsAnEmptyFile) {
    fs::create_directories(downloads);
    expect_saved(save("Quote.png", ""));
    EXPECT_EQ(fs::file_size(downloads / "Quote.png"), 0u);
}

TEST_F(PictureDownloadsTest, TheDownloadsFolderIsNeverCreated) {
    // The folder is absent in a fresh home, and the save must fail instead of making it.
    auto a = save("Quote.png");
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_EQ(a.rejection, "Couldn't save the picture.");
    EXPECT_FALSE(fs::exists(downloads));
}

TEST_F(PictureDownloadsTest, TheXdgDownloadFolderIsUsed) {
    // Written after the fixture has built the state and the dispatcher, so the folder must not be
    // fixed at their construction. $HOME inside the value has to be expanded to the temporary
    // home.
    test::write_file(home.path() / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    fs::create_directories(home.path() / "Fetched");
    expect_saved(save("Quote.png"));
    EXPECT_TRUE(fs::is_regular_file(home.path() / "Fetched/Quote.png"));
}

TEST_F(PictureDownloadsTest, AJsonBodyIsRefused) {
    Call c;
    c.name = "save_picture_to_downloads";
    // The body goes into arguments and raw isn't set, which makes this a JSON call.
    c.arguments = json::object();
    EXPECT_EQ(d.call(std::move(c)).rejection, "Send the picture as raw bytes.");
}

}  // namespace

TEST_F(PictureDownloadsTest, ALibraryFileIsCopiedIntoDownloadsUnderAFreeName) {
    std::string pdf(700 * 1024, 'p');
    test::write_file(home.library() / "items/d1/files/original.pdf", pdf);
    test::write_file(home.path() / "secret.pdf", "secret");
    fs::create_directories(downloads);
    auto copy = [&](const std::string& path, const std::string& name) {
        Call c;
        c.name = "save_library_file_to_downloads";
        c.arguments = {{"path", path}, {"fileName", name}};
        return d.call(std::move(c));
    };
    // The name here is the expected result; the request asks for Report.pdf both times, so the
    // second copy has to move on to Report 2.pdf.
    for (const std::string name : {"Report.pdf", "Report 2.pdf"}) {
        auto a = copy("items/d1/files/original.pdf", "Report.pdf");
        ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
        // The answer carries the full path of the new file, which tells the caller the name that
        // was finally used.
        EXPECT_EQ(a.value, (downloads / name).string());
        EXPECT_EQ(test::read_file(downloads / name), pdf);
    }
    const struct {
        // A row with an empty sentence checks only that the call is rejected and leaves the
        // wording open.
        std::string path, name, sentence;
    } refused[] = {
        {"items/d1/files/original.pdf", "../Report.pdf", "The file's name isn't a plain file name."},
        {"../secret.pdf", "Secret.pdf", ""},
        {"items/d1/files/none.pdf", "None.pdf", "The file isn't there."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        auto a = copy(c.path, c.name);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        if (!c.sentence.empty()) EXPECT_EQ(a.rejection, c.sentence);
    }
    EXPECT_FALSE(fs::exists(downloads / "Secret.pdf"));
}
