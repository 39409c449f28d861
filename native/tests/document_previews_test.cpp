/*
 * Checks document previews and thumbnails through the dispatcher, with a shell script standing in
 * for the helper program in most tests and the real helper in the rest. The fixture keeps the
 * library, the cache and TMPDIR inside one temporary home. A test writes a document, installs a
 * stub, calls a command by name, then looks at the Answer, the log of runs and the files left
 * behind. The real-helper tests build their PDF, spreadsheet and Word files in code, and those
 * that need LibreOffice are skipped where it isn't found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <png.h>

#include "documents/document_previews.h"
#include "documents/quick_look_sheets.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;
namespace dp = quarn::document_previews;
using namespace std::chrono_literals;

namespace {

struct KeyCase {
    std::string path;
    std::string key;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class PreviewKeys : public ::testing::TestWithParam<KeyCase> {};

// The key names the cache folder of a document, so a change in this mapping would leave existing
// previews unfound.
TEST_P(PreviewKeys, turn_every_character_but_ascii_letters_and_digits_into_one_dash) {
    EXPECT_EQ(dp::preview_key(GetParam().path), GetParam().key);
}

// Dashes are counted by character, not by byte: in "items/é/x" the slash, the two-byte é and the
// second slash give three. Neighbouring dashes aren't merged, so "a..b" becomes "a--b".
// "items/a.b" and "items/a-b" share a key, so a key alone doesn't identify a path.
INSTANTIATE_TEST_SUITE_P(
    Paths, PreviewKeys,
    ::testing::Values(KeyCase{"items/k3x9/files/original.xlsx", "items-k3x9-files-original-xlsx"},
                      KeyCase{"items/a.b", "items-a-b"}, KeyCase{"items/a-b", "items-a-b"},
                      KeyCase{"items/a..b", "items-a--b"}, KeyCase{"items/é/x", "items---x"},
                      KeyCase{"items/\xF0\x9F\x93\x84.pdf", "items---pdf"}, KeyCase{"", ""}));

// A stand-in helper: a shell script that records each run and does what the test wrote.
struct DocumentPreviewsTest : ::testing::Test {
    // Must stay the first member, because the initialisers of `runs` and `scratch_parent` below
    // call home.path().
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};
    fs::path runs = home.path() / "runs.log";
    fs::path scratch_parent = home.path() / "tmp";
    std::string saved_tmpdir;
    // Tells an unset TMPDIR from an empty one, so that the destructor can put back either.
    bool had_tmpdir = false;

    DocumentPreviewsTest() {
        if (const char* t = std::getenv("TMPDIR")) {
            had_tmpdir = true;
            saved_tmpdir = t;
        }
        // Created before TMPDIR points to it, since scratch folders are made inside it. A folder
        // of the test's own also lets scratch_left() ignore what other programs leave in the
        // system's temporary folder.
        fs::create_directories(scratch_parent);
        setenv("TMPDIR", scratch_parent.c_str(), 1);
    }
    ~DocumentPreviewsTest() override {
        // The installed tool belongs to the process, not to this fixture. Left in place, it would
        // send the next test to a script that went away with this home.
        dp::reset_tool();
        if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
    }

    // `body` runs with $out (the output folder) and $doc (the document) set.
    void stub(const std::string& body, std::chrono::milliseconds limit = 10s) {
        fs::path script = home.path() / "stub-helper";
        // The arguments are logged before `body` runs, so a run that fails or hangs still counts.
        // A thumbnail run is called as `-t -s 1024 -o OUT DOC`, which puts the folder in $5 and
        // the document in $6; a preview run has them in $3 and $4.
        test::write_file(script, "#!/bin/sh\necho \"$@\" >> '" + runs.string() +
                                     "'\nif [ \"$1\" = -t ]; then out=$5; doc=$6; else out=$3; doc=$4; fi\n"
                                     "name=$(basename \"$doc\")\n" + body + "\n");
        // Gives the owner the execute permission, without which the script couldn't be started as
        // a program.
        fs::permissions(script, fs::perms::owner_all);
        dp::install_tool({script, limit});
    }
    // Counts the lines of the log, one for each start of the stub. Before the first run there is
    // no log, the stream fails to open and the count is 0.
    int run_count() {
        std::ifstream in(runs);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // The default name gives the library path items/k3x9/files/original.xlsx, and the default key
    // of preview_folder() is the key of that path. Change the two together.
    fs::path document(const std::string& name = "original.xlsx", const std::string& bytes = "doc") {
        fs::path file = home.library() / "items" / "k3x9" / "files" / name;
        test::write_file(file, bytes);
        return file;
    }
    fs::path preview_folder(const std::string& key = "items-k3x9-files-original-xlsx") {
        return home.path() / ".cache" / "app.quarn.desktop" / "document-previews" / key;
    }
    Answer call(const std::string& name, const std::string& path) {
        Call c;
        c.name = name;
        c.arguments = json{{"path", path}};
        return d.call(std::move(c));
    }
    bool scratch_left() {
        // Looks only for the prefix of thumbnail scratch folders, so anything else in the folder
        // doesn't count as left behind.
        for (auto& entry : fs::directory_iterator(scratch_parent))
            if (entry.path().filename().string().starts_with("quarn-thumbnail-")) return true;
        return false;
    }
};

// Writes a small preview bundle: Preview.html names a tab "One" and links to one.html, which holds
// the table. The steps are joined by &&, so a failed step makes the script fail, unless the test
// appends a command of its own.
const std::string kWritePreview =
    "mkdir -p \"$out/$name.qlpreview\" && echo '<div class=\"TabHeader\">One</div><a href=\"one.html\"></a>' > "
    "\"$out/$name.qlpreview/Preview.html\" && echo '<table><tr><td>1</td></tr></table>' > "
    "\"$out/$name.qlpreview/one.html\"";
// The octal escapes \211 and \032 are the bytes 0x89 and 0x1a, so the file starts with the
// eight-byte PNG signature. The text after it is no real image; the tests using it only need the
// signature and the exact bytes.
const std::string kWritePng = "printf '\\211PNG\\r\\n\\032\\nrest' > \"$out/$name.png\"";

TEST_F(DocumentPreviewsTest, the_preview_folder_lies_in_the_cache_and_nothing_is_created) {
    auto folder = dp::preview_folder("items/k3x9/files/original.xlsx");
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, preview_folder());
    // Checks the parent of the key folder, so that creating any part of the preview cache would
    // show.
    EXPECT_FALSE(fs::exists(home.path() / ".cache" / "app.quarn.desktop" / "document-previews"));
}

TEST_F(DocumentPreviewsTest, a_path_with_dot_dot_is_refused_before_any_process_starts) {
    // This stub could serve both kinds of request, so a rejection can't be blamed on a failing
    // helper.
    stub(kWritePreview + "; " + kWritePng);
    document();
    for (const char* command : {"write_document_preview", "preview_document", "draw_document_thumbnail"}) {
        SCOPED_TRACE(command);
        // The path goes two folders down and three up, so it ends one level above the library.
        Answer a = call(command, "items/k3x9/../../../secret.xlsx");
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, "That path is outside the library.");
    }
    EXPECT_EQ(run_count(), 0);
    EXPECT_FALSE(fs::exists(home.path() / ".cache" / "app.quarn.desktop" / "document-previews"));
}

TEST_F(DocumentPreviewsTest, a_cached_preview_is_answered_without_starting_the_helper) {
    stub(kWritePreview);
    document();
    // Puts a page where a finished run would leave it. The stub would write other content, so an
    // answer with "cached" also proves that the page wasn't rebuilt.
    test::write_file(preview_folder() / "original.xlsx.qlpreview" / "Preview.html", "<p>cached</p>");
    Answer a = call("write_document_preview", "items/k3x9/files/original.xlsx");
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    // Success of this command is a JSON null; the sheets come from `preview_document`.
    EXPECT_TRUE(a.value.is_null());
    Answer sheets = call("preview_document", "items/k3x9/files/original.xlsx");
    ASSERT_EQ(sheets.form, Answer::Form::Json) << sheets.rejection;
    // A page without tabs is given as one sheet with an empty name.
    EXPECT_EQ(sheets.value, json::parse(R"([{"name":"","html":"<p>cached</p>","isCut":false}])"));
    EXPECT_EQ(run_count(), 0);
}

TEST_F(DocumentPreviewsTest, a_made_preview_is_moved_into_place_and_read_as_its_sheets) {
    stub(kWritePreview);
    document();
    Answer a = call("preview_document", "items/k3x9/files/original.xlsx");
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    // The sheet name comes from the tab in Preview.html and the html from the linked page. The \n
    // at the end is the one echo adds.
    EXPECT_EQ(a.value, json::parse(R"([{"name":"One","html":"<table><tr><td>1</td></tr></table>\n","isCut":false}])"));
    EXPECT_EQ(run_count(), 1);
    EXPECT_EQ(call("preview_document", "items/k3x9/files/original.xlsx").form, Answer::Form::Json);
    EXPECT_EQ(run_count(), 1) << "the second request is a cache hit";
    // Only the bundle and the lock file remain beside each other.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(preview_folder())) names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lock", "original.xlsx.qlpreview"}));
}

TEST_F(DocumentPreviewsTest, a_failed_run_fails_and_leaves_no_page_for_the_next_request) {
    // The bundle is written in full before the script exits with 3, so the exit status alone must
    // make the run fail.
    stub(kWritePreview + "; exit 3");
    document();
    Answer a = call("write_document_preview", "items/k3x9/files/original.xlsx");
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_EQ(a.rejection, "Couldn't preview the document.");
    EXPECT_FALSE(fs::exists(preview_folder() / "original.xlsx.qlpreview"));
    Answer again = call("preview_document", "items/k3x9/files/original.xlsx");
    EXPECT_EQ(again.rejection, "Couldn't preview the document.");
    // Two runs mean that the second request started the helper again instead of taking the page of
    // the failed run for a cached one.
    EXPECT_EQ(run_count(), 2) << "the failed page was never found by the next request";
}

TEST_F(DocumentPreviewsTest, a_run_that_writes_no_page_fails) {
    // The script succeeds and leaves a bundle folder without Preview.html, so neither the exit
    // status nor the folder is enough to count as a preview.
    stub("mkdir -p \"$out/$name.qlpreview\"");
    document();
    EXPECT_EQ(call("write_document_preview", "items/k3x9/files/original.xlsx").rejection,
              "Couldn't preview the document.");
    EXPECT_FALSE(fs::exists(preview_folder() / "original.xlsx.qlpreview"));
}

TEST_F(DocumentPreviewsTest, requests_for_one_document_at_the_same_time_build_it_once) {
    // The sleep keeps the first build going while the other threads ask, so they meet a build in
    // progress and not a finished page.
    stub("sleep 0.4; " + kWritePreview);
    document();
    // Sized before the threads start, so the elements never move and each thread can write its own
    // slot without a lock.
    std::vector<Answer> answers(4);
    std::vector<std::thread> threads;
    // `answer` refers to an element of the vector, so capturing it by reference is still valid
    // after the loop has moved on.
    for (auto& answer : answers)
        threads.emplace_back([&] { answer = call("preview_document", "items/k3x9/files/original.xlsx"); });
    for (auto& t : threads) t.join();
    for (auto& a : answers) EXPECT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(run_count(), 1);
}

TEST_F(DocumentPreviewsTest, a_thumbnail_is_the_helpers_png_bytes_and_its_scratch_folder_is_removed) {
    stub(kWritePng);
    document("original.pdf");
    Call c;
    c.name = "draw_document_thumbnail";
    c.arguments = json{{"path", "items/k3x9/files/original.pdf"}};
    Answer a = d.call(std::move(c));
    ASSERT_EQ(a.form, Answer::Form::Bytes) << a.rejection;
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), "\x89PNG\r\n\x1a\nrest");
    EXPECT_FALSE(scratch_left());
    std::ifstream in(runs);
    std::string line;
    std::getline(in, line);
    // Only the start of the line is compared, because the rest of the scratch folder's name
    // differs from run to run. The order of these arguments is also what stub() relies on to find
    // $5 and $6.
    EXPECT_TRUE(line.starts_with("-t -s 1024 -o " + (scratch_parent / "quarn-thumbnail-").string())) << line;
}

struct FailureCase {
    std::string body;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.body; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in Test a second time.
class ThumbnailFailures : public DocumentPreviewsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ThumbnailFailures, give_the_drawing_sentence_and_leave_no_scratch_folder) {
    stub(GetParam().body);
    document("original.pdf");
    Answer a = call("draw_document_thumbnail", "items/k3x9/files/original.pdf");
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_EQ(a.rejection, "Couldn't draw the document.");
    EXPECT_FALSE(scratch_left());
}

// Four ways to fail: a good file but exit status 1, success without a file, a file whose content
// isn't PNG, and a folder where the file should be. The callers see one sentence for all four.
INSTANTIATE_TEST_SUITE_P(Runs, ThumbnailFailures,
                         ::testing::Values(FailureCase{kWritePng + "; exit 1"}, FailureCase{"true"},
                                           FailureCase{"echo '{\"json\":1}' > \"$out/$name.png\""},
                                           FailureCase{"mkdir \"$out/$name.png\""}));

TEST_F(DocumentPreviewsTest, a_missing_helper_fails_with_the_sentence) {
    // Here the process can't even start, yet the sentence is the same and the scratch folder must
    // still go.
    dp::install_tool({home.path() / "no-such-helper", 10s});
    document("original.pdf");
    EXPECT_EQ(call("draw_document_thumbnail", "items/k3x9/files/original.pdf").rejection,
              "Couldn't draw the document.");
    EXPECT_FALSE(scratch_left());
}

bool is_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty()) return false;
    // The line reads like `123 (sh) S 1`, with the program name in brackets. That name may itself
    // hold spaces or brackets, so the last `)` is the one to trust, and the state letter stands
    // two characters after it.
    auto close = text.rfind(')');
    // Z marks a zombie: killed, but not yet collected by its parent. It runs no code, so it counts
    // as gone, as does a process whose stat file can't be read.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST_F(DocumentPreviewsTest, a_hung_helper_is_killed_with_its_children_at_the_time_limit) {
    fs::path pids = home.path() / "pids";
    // Records three process ids: two background children and the script itself. `wait` keeps the
    // script alive, so that nothing ends before the time limit of 600 ms.
    stub("sleep 300 & echo $! > '" + pids.string() + "'; sh -c 'sleep 300' & echo $! >> '" + pids.string() +
             "'; echo $$ >> '" + pids.string() + "'; wait",
         600ms);
    document("original.pdf");
    auto started = std::chrono::steady_clock::now();
    Answer a = call("draw_document_thumbnail", "items/k3x9/files/original.pdf");
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(a.rejection, "Couldn't draw the document.");
    // Ten seconds is generous next to the limit of 600 ms but far below the 300 seconds of the
    // sleeps, so passing means that nobody waited for them.
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(scratch_left());
    std::ifstream in(pids);
    int count = 0;
    for (pid_t pid; in >> pid; ++count) {
        bool gone = false;
        // A killed process may take a moment to vanish from /proc, so this asks up to 100 times,
        // 20 ms apart, about two seconds in all.
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !is_running(pid);
            if (!gone) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(gone) << "process " << pid << " outlived the helper";
    }
    // Without this count, an empty list of ids would skip the loop and the test would pass having
    // checked nothing.
    EXPECT_EQ(count, 3);
}

// The real helper, beside the test executable.
struct RealHelperTest : DocumentPreviewsTest {
    // Runs after the base constructor, so TMPDIR still points into the temporary home while the
    // default helper is back in use.
    RealHelperTest() { dp::reset_tool(); }
};

// A one-page PDF of US letter size with one line of text.
std::string letter_pdf() {
    // Sets a 48-point font and starts the text 72 points from the left and 700 points above the
    // bottom of the 792-point page.
    const std::string content = "BT /F1 48 Tf 72 700 Td (Quarn thumbnail) Tj ET";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the cross-reference table must give the
        // byte where "N 0 obj" begins.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // Six entries: the obligatory free entry for object 0, written here, and the five objects
    // above. Adding an object means changing this 6 and the /Size in the trailer.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (auto o : offsets) {
        char line[32];
        // An entry has a fixed width of 20 bytes: ten digits, a space, five digits, a space, the
        // letter n, a space and the newline. Readers find entries by multiplying, so the trailing
        // space matters.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Reads the size straight from the header: after the 8-byte signature come 4 bytes of length and 4
// of chunk type, so the width starts at byte 16 and the height at 20, high byte first. The bytes
// 00 00 04 00 give 1024. The caller must pass at least 24 bytes.
std::pair<std::uint32_t, std::uint32_t> png_size(const Bytes& png) {
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) | (std::uint32_t(png[at + 2]) << 8) |
               std::uint32_t(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST_F(RealHelperTest, draws_a_pdf_first_page_as_a_png_of_at_most_1024_pixels) {
    document("original.pdf", letter_pdf());
    Answer a = call("draw_document_thumbnail", "items/k3x9/files/original.pdf");
    ASSERT_EQ(a.form, Answer::Form::Bytes) << a.rejection;
    ASSERT_GT(a.bytes.size(), 24u);
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.begin() + 8), "\x89PNG\r\n\x1a\n");
    auto [w, h] = png_size(a.bytes);
    EXPECT_EQ(h, 1024u);
    // The longer side is scaled to 1024, and the width follows: 612 * 1024 / 792 is 791.27, which
    // comes out as 791.
    EXPECT_EQ(w, 791u);
    EXPECT_FALSE(scratch_left());
}

TEST_F(RealHelperTest, draws_a_csv_as_a_grid_and_refuses_a_damaged_pdf) {
    // The last row has a comma inside quotes. The checks here cover only that a picture is drawn
    // and that its longer side fits in 1024 pixels.
    document("original.csv", "name,amount\nAda,12\n\"Grace, H\",40\n");
    Answer csv = call("draw_document_thumbnail", "items/k3x9/files/original.csv");
    ASSERT_EQ(csv.form, Answer::Form::Bytes) << csv.rejection;
    auto [w, h] = png_size(csv.bytes);
    EXPECT_LE(std::max(w, h), 1024u);

    // The file opens with a proper PDF header and nothing valid after it, so the header alone
    // mustn't be enough.
    document("original.pdf", "%PDF-1.4\nthis is not a PDF");
    EXPECT_EQ(call("draw_document_thumbnail", "items/k3x9/files/original.pdf").rejection,
              "Couldn't draw the document.");
    EXPECT_FALSE(scratch_left());
}

// A two-sheet OpenDocument spreadsheet, zipped by hand (stored entries).
std::string two_sheet_ods();

// A zip of stored entries, in the order given.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries);

// Looks at this one path only, so an office suite installed elsewhere counts as missing and its
// tests are skipped.
bool office_installed() { return ::access("/usr/bin/soffice", X_OK) == 0; }

// Processes whose command line mentions the text.
int processes_mentioning(const std::string& text) {
    int n = 0;
    for (auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        // Process folders in /proc have names made of digits alone; the other entries are skipped,
        // which also keeps std::stoi below from throwing on them.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline");
        // The arguments are separated by NUL bytes, so the text searched for has to lie within one
        // argument. If the process ends first, the file reads as empty and doesn't match.
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmdline.find(text) != std::string::npos && is_running(std::stoi(name))) ++n;
    }
    return n;
}

TEST_F(RealHelperTest, previews_a_two_sheet_workbook_and_a_hung_conversion_is_killed_with_its_children) {
    if (!office_installed()) GTEST_SKIP() << "LibreOffice is not installed";
    document("original.ods", two_sheet_ods());

    // First with a time limit the converter cannot meet: it is killed with everything it started.
    dp::install_tool({dp::default_tool().program, 1500ms});
    Answer killed = call("preview_document", "items/k3x9/files/original.ods");
    EXPECT_EQ(killed.rejection, "Couldn't preview the document.");
    // Leaves killed processes a moment to disappear before /proc is searched for this document's
    // preview folder.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(processes_mentioning(preview_folder("items-k3x9-files-original-ods").string()), 0);
    EXPECT_FALSE(fs::exists(preview_folder("items-k3x9-files-original-ods") / "original.ods.qlpreview"));

    // A busy test machine may start the converter slowly; the app's own limit is not under test here.
    dp::install_tool({dp::default_tool().program, 120s});
    // The same document again: this works only if the killed run left neither a page that looks
    // cached nor a lock still held.
    Answer a = call("preview_document", "items/k3x9/files/original.ods");
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    ASSERT_EQ(a.value.size(), 2u) << a.value.dump();
    // The file stores the name as `Fruit &amp; Veg`; it must arrive decoded, while the cell text
    // in the html must stay escaped.
    EXPECT_EQ(a.value[0]["name"], "Fruit & Veg");
    EXPECT_EQ(a.value[1]["name"], "Second");
    const std::string html = a.value[0]["html"];
    EXPECT_NE(html.find("<td>Name</td><td>Price</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;apple"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(std::string(a.value[1]["html"]).find("<td>B1</td>"), std::string::npos);
    EXPECT_EQ(a.value[0]["isCut"], false);
    // Nothing but the bundle and the lock is left in the preview folder.
    int entries = 0;
    // The attribute silences the warning about `e`, which is there only to count entries.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(preview_folder("items-k3x9-files-original-ods"))) ++entries;
    EXPECT_EQ(entries, 2);
}

// A Word document of one paragraph and four pictures: a blue one inside the package, and
// three that are not: one linked from the loopback server, one by a file URL, one by a part
// name that climbs out.
std::string word_document_linking(const std::string& url, const fs::path& picture);

// Serves a picture on 127.0.0.1 and counts every request, whatever it asks for.
struct CountingServer {
    CountingServer(const std::string& png) {
        // The picture is captured by copy, so the handler doesn't depend on the constructor's
        // argument. The pattern matches any path, so a request for something other than the
        // picture counts too.
        server.Get(".*", [this, png](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(png, "image/png");
        });
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until the server stops, hence the thread. It starts in the
        // constructor body, when the members it uses are built, and the port is already known by
        // then.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~CountingServer() {
        // Stopping makes the listening call return, so that join() can finish. Destroying a thread
        // that hasn't been joined would end the program.
        server.stop();
        thread.join();
    }
    httplib::Server server;
    // Atomic because the handler counts on the server's threads while the test reads the value
    // from its own.
    std::atomic<int> hits{0};
    int port = 0;
    std::thread thread;
};

// A square of one colour: red (channel 0) or blue (channel 2).
std::string square_png(int channel) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 64;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(64 * 64 * 3);
    // The buffer starts as zeros and three bytes make a pixel, so for channel 2 this sets bytes 2,
    // 5, 8 and so on, which is pure blue.
    for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i + channel] = 255;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed. The second call then writes into a
    // string of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    return out;
}

TEST_F(RealHelperTest, a_word_thumbnail_fetches_no_linked_picture_and_reads_none_from_the_disk) {
    if (!office_installed()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string png = square_png(0);
    CountingServer server(png);
    // A writable array and not a string constant, because mkdtemp() replaces the X characters in
    // place.
    char folder[] = "/tmp/quarn-linked-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path picture = fs::path(folder) / "picture.png";
    test::write_file(picture, png);
    // Every open or read of the picture, by any process.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the picture is written, or the test's own open would be recorded. Building the
    // document below uses only the path and never opens the picture.
    ASSERT_GE(::inotify_add_watch(watch, picture.c_str(), IN_OPEN | IN_ACCESS), 0);

    document("original.docx",
             word_document_linking("http://127.0.0.1:" + std::to_string(server.port) + "/beacon.png", picture));
    dp::install_tool({dp::default_tool().program, 120s});
    Answer a = call("draw_document_thumbnail", "items/k3x9/files/original.docx");
    ASSERT_EQ(a.form, Answer::Form::Bytes) << a.rejection;
    EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.begin() + 8), "\x89PNG\r\n\x1a\n");

    EXPECT_EQ(server.hits.load(), 0);
    char events[4096];
    // The descriptor doesn't block, so with no event waiting read() gives -1. A positive result
    // means that some process opened or read the picture.
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the picture outside the document was read";
    ::close(watch);
    // Nor is any red of the pictures drawn.
    png_image drawn{};
    drawn.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&drawn, a.bytes.data(), a.bytes.size()));
    // Choosing the format between the two read calls makes libpng convert to three bytes a pixel,
    // whatever the file holds. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
    drawn.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(drawn));
    ASSERT_TRUE(png_image_finish_read(&drawn, nullptr, pixels.data(), 0, nullptr));
    // The blue count is the control: if no picture were drawn at all, a red count of 0 would prove
    // nothing.
    int red = 0, blue = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        // The margins allow for colours blended by scaling: (230, 60, 60) still counts as red,
        // while white fails because its green and blue are above 80.
        if (pixels[i] > 200 && pixels[i + 1] < 80 && pixels[i + 2] < 80) ++red;
        if (pixels[i] < 80 && pixels[i + 1] < 80 && pixels[i + 2] > 200) ++blue;
    }
    EXPECT_EQ(red, 0);
    // The picture inside the package is drawn.
    EXPECT_GT(blue, 0);
    EXPECT_FALSE(scratch_left());
    // This folder lies outside the temporary home, so it has to be removed here.
    fs::remove_all(folder);
}

std::string word_document_linking(const std::string& url, const fs::path& picture) {
    // One paragraph with one picture. `how` becomes the attribute r:link or r:embed, and `id` must
    // match a relationship in document.xml.rels. The extent of 1905000 units, at 914400 to the
    // inch, is a square of about 2.08 inches.
    auto drawing = [](const std::string& id, int n, const char* how = "link") {
        return R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="1905000" cy="1905000"/><wp:docPr id=")" +
               std::to_string(n) + R"(" name="Picture"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id=")" +
               std::to_string(n) + R"(" name="p.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:)" + how + "=\"" + id +
               R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1905000" cy="1905000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
    };
    const std::string image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    std::string climb;
    // Going up past the root stays at the root, so twelve steps reach it from any folder at most
    // twelve levels deep. The picture's path without its leading slash then leads down again.
    for (int i = 0; i < 12; ++i) climb += "../";
    // The relationships decide where a picture comes from: rId5 is the web address, rId6 the file
    // URL and rId8 the part in the package. rId7 isn't marked External, so it poses as a part of
    // the package while its target climbs out of it.
    return stored_zip(
        {{"[Content_Types].xml",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
         {"_rels/.rels",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
         {"word/document.xml",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><w:body><w:p><w:r><w:t>Linked pictures</w:t></w:r></w:p>)" +
              drawing("rId8", 4, "embed") + drawing("rId5", 1) + drawing("rId6", 2) + drawing("rId7", 3) +
              "</w:body></w:document>"},
         {"word/media/blue.png", square_png(2)},
         {"word/_rels/document.xml.rels",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId5" Type=")" +
              image + R"(" Target=")" + url + R"(" TargetMode="External"/><Relationship Id="rId6" Type=")" + image +
              R"(" Target="file://)" + picture.string() + R"(" TargetMode="External"/><Relationship Id="rId7" Type=")" +
              image + R"(" Target=")" + climb + picture.relative_path().string() + R"("/><Relationship Id="rId8" Type=")" +
              image + R"(" Target="media/blue.png"/></Relationships>)"}});
}

// The CRC-32 that zip files use, taken one bit at a time. It starts from all ones and is inverted
// at the end, so empty data gives 0.
std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    // Unsigned, because a plain char above 0x7F, common in the PNG entry, could be sign-extended
    // and spoil the upper bits.
    for (unsigned char c : data) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask: all ones for 1, all zeros for 0. The
        // polynomial is thus mixed in only when the bit shifted out was set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string two_sheet_ods() {
    // The mimetype entry comes first and uncompressed, as the OpenDocument format wants, so the
    // type can be read at the start of the file. The cell with an escaped script tag is there to
    // test escaping in the preview.
    return stored_zip({
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"META-INF/manifest.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)"},
        {"content.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body><office:spreadsheet>
<table:table table:name="Fruit &amp; Veg"><table:table-row><table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>&lt;script&gt;apple</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="Second"><table:table-row><table:table-cell office:value-type="string"><text:p>B1</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document-content>)"}});
}

// Writes a local header and the data for each entry while collecting the matching directory
// records in a second string. The directory and the closing record follow at the end, where zip
// readers look first.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto le16 = [](std::string& s, std::uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    // Low half first, and low byte first within it: 0x04034b50 is written as 50 4b 03 04, the
    // letters PK and two more bytes.
    auto le32 = [&](std::string& s, std::uint32_t v) {
        le16(s, v & 0xFFFF);
        le16(s, v >> 16);
    };
    std::string zip, directory;
    for (const auto& [name, data] : entries) {
        // Where this entry's local header will start. It must be taken before the header is
        // appended, as the directory record points back to it.
        const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
        const std::uint32_t crc = crc32_of(data);
        // Both kinds of header share most fields in the same order, so one function writes them.
        // The directory kind has one more version field near the front and five more fields before
        // the name.
        auto header = [&](std::string& s, bool central) {
            le32(s, central ? 0x02014b50 : 0x04034b50);
            if (central) le16(s, 20);
            le16(s, 20);
            le16(s, 0);
            le16(s, 0);  // stored
            le16(s, 0);
            le16(s, 0);
            le32(s, crc);
            // The compressed and the full size, equal because the data is stored as it is.
            le32(s, static_cast<std::uint32_t>(data.size()));
            le32(s, static_cast<std::uint32_t>(data.size()));
            le16(s, static_cast<std::uint32_t>(name.size()));
            le16(s, 0);
            if (central) {
                le16(s, 0);
                le16(s, 0);
                le16(s, 0);
                le32(s, 0);
                le32(s, offset);
            }
            s += name;
        };
        header(zip, false);
        zip += data;
        header(directory, true);
    }
    // Taken after the last entry and before the directory is appended, so it is the directory's
    // own start.
    const std::uint32_t directory_offset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    // The number of entries on this disk and in the whole archive, the same for a single file. The
    // field has 16 bits, so this writer suits at most 65535 entries.
    le16(zip, static_cast<std::uint32_t>(entries.size()));
    le16(zip, static_cast<std::uint32_t>(entries.size()));
    le32(zip, static_cast<std::uint32_t>(directory.size()));
    le32(zip, directory_offset);
    le16(zip, 0);
    return zip;
}

}  // namespace
