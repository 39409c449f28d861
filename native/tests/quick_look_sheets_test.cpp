/*
 * Writes small preview bundles of HTML pages into a temporary folder, reads them back as sheets
 * and compares each sheet's name, HTML and cut mark. A main page names its tabs, each tab leads to
 * a page in the same folder, and that page is then rid of scripts and links before it is returned.
 * The later tests come from the other side: sheets go through the bundle writer and then through
 * the same reader, so the two must agree on escapes and on the row limit. The last ones check the
 * builder alone, without touching the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "documents/quick_look_sheets.h"
#include "documents/sheet_bundle.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::quick_look_sheets;
namespace fs = std::filesystem;

namespace {

// Gives each test its own bundle folder. The order of the members matters: bundle is initialised
// from home.path(), so home has to be declared first.
struct QuickLookSheetsTest : ::testing::Test {
    test::TempHome home;
    fs::path bundle = home.path() / "original.xlsx.qlpreview";

    void write(const std::string& name, const std::string& text) { test::write_file(bundle / name, text); }
    // Hands back the whole Result, so that a test can look at the error as well as at the sheets.
    Result<std::vector<QuickLookSheet>> read() { return read_quick_look_sheets(bundle / "Preview.html"); }
};

// The least the reader needs for one tab: the marker with its label, then a link. Both texts go in
// unescaped, so a caller who wants an entity has to write it out.
std::string tab(const std::string& label, const std::string& target) {
    return "<div class=\"TabHeader\">" + label + "</div><a href=\"" + target + "\">x</a>";
}

// Each row holds exactly one lower-case "<tr", so the number the reader counts is n itself.
std::string rows(std::size_t n) {
    std::string table = "<table>";
    for (std::size_t i = 0; i < n; ++i) table += "<tr><td>" + std::to_string(i) + "</td></tr>";
    return table + "</table>";
}

// The label as it stands in the page's HTML, and the sheet name expected from it.
struct LabelCase {
    std::string written;
    std::string shown;
};

// GoogleTest finds this overload through the argument's type and prints the text in a failure,
// where it would otherwise show the raw bytes of the struct.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.written; }

class TabLabels : public QuickLookSheetsTest, public ::testing::WithParamInterface<LabelCase> {};

// The target page has to exist even though only the name is checked, since a tab whose page is
// missing fails the whole read.
TEST_P(TabLabels, decode_the_six_entities_in_order_with_ampersand_last) {
    write("Preview.html", tab(GetParam().written, "s1.html"));
    write("s1.html", "<p>one</p>");
    auto sheets = read();
    ASSERT_TRUE(sheets.ok()) << sheets.error();
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, GetParam().shown);
}

// "&amp;lt;" shows why the ampersand comes last: the pass for "&lt;" finds nothing, then "&amp;"
// turns into "&" and leaves "&lt;". Decoded first, it would end as "<". "&apos;" and numeric
// references such as "&#x41;" are not among the six and stay as written, and blanks at the ends
// are kept.
INSTANTIATE_TEST_SUITE_P(Entities, TabLabels,
                         ::testing::Values(LabelCase{"Fruit &amp; Veg", "Fruit & Veg"},
                                           LabelCase{"&amp;lt;", "&lt;"},
                                           LabelCase{"a&nbsp;b", "a b"},
                                           LabelCase{"&lt;b&gt;", "<b>"},
                                           LabelCase{"&quot;q&quot; &#39;s&#39;", "\"q\" 's'"},
                                           LabelCase{"&apos;&#x41;", "&apos;&#x41;"},
                                           LabelCase{"  padded  ", "  padded  "}));

// With no marker in the page there is nothing to follow, so the main page itself is the sheet. It
// comes back unchanged because it holds no script or link to take out.
TEST_F(QuickLookSheetsTest, a_preview_without_tab_headers_is_one_unnamed_sheet_of_the_main_page) {
    write("Preview.html", "<table><tr><td>only</td></tr></table>");
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, "");
    EXPECT_EQ((*sheets)[0].html, "<table><tr><td>only</td></tr></table>");
    EXPECT_FALSE((*sheets)[0].isCut);
}

// A target is refused when it is empty, holds a slash or a backslash, or has two dots as in
// "..sheet.html", even though that is a plain file name. Only good.html is written, so a refused
// target that was read after all would fail the call.
TEST_F(QuickLookSheetsTest, unsafe_targets_are_skipped_and_later_tabs_still_read) {
    write("Preview.html", tab("Empty", "") + tab("Slash", "a/b.html") + tab("Back", "a\\b.html") +
                              tab("Up", "..sheet.html") + tab("Good", "good.html"));
    write("good.html", "<p>good</p>");
    auto sheets = read();
    ASSERT_TRUE(sheets.ok()) << sheets.error();
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, "Good");
    EXPECT_EQ((*sheets)[0].html, "<p>good</p>");
}

// Skipping the only tab leaves no sheets, and the result is then the same as for a page without
// tabs: unnamed, with the tab markup still in its HTML.
TEST_F(QuickLookSheetsTest, when_every_tab_is_unsafe_the_main_page_is_the_sheet) {
    const std::string page = tab("Up", "../secret.html");
    write("Preview.html", page);
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, "");
    EXPECT_EQ((*sheets)[0].html, page);
}

// Running out of links is no error. The tabs found so far are kept, and "Two" is dropped without a
// word.
TEST_F(QuickLookSheetsTest, a_tab_with_no_href_after_it_stops_collection) {
    write("Preview.html", tab("One", "one.html") + "<div class=\"TabHeader\">Two</div><span>no link</span>");
    write("one.html", "1");
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].name, "One");
}

// The link need not sit next to the label: here a paragraph of text lies between them, and the
// link is nested in another one.
TEST_F(QuickLookSheetsTest, the_href_may_come_from_anywhere_after_the_marker) {
    write("Preview.html", "<div class=\"TabHeader\">Far</div><p>text</p><p><a href=\"far.html\"></a></p>");
    write("far.html", "far");
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].html, "far");
}

// Unlike a refused target, which is skipped, an accepted one that can't be read turns the result
// into an error, and the page of "One" that was there is not returned either.
TEST_F(QuickLookSheetsTest, a_missing_tab_page_fails_the_whole_call) {
    write("Preview.html", tab("One", "one.html") + tab("Two", "two.html"));
    write("one.html", "1");
    auto sheets = read();
    ASSERT_FALSE(sheets.ok());
    EXPECT_EQ(sheets.error(), "Couldn't read the document's preview.");
}

// The sentence is the same as for a missing tab page, so a caller can't tell from it which page
// was absent.
TEST_F(QuickLookSheetsTest, a_missing_main_page_fails) {
    auto sheets = read();
    ASSERT_FALSE(sheets.ok());
    EXPECT_EQ(sheets.error(), "Couldn't read the document's preview.");
}

struct StyleCase {
    std::string page;
    std::string shown;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.page; }

class Stylesheets : public QuickLookSheetsTest, public ::testing::WithParamInterface<StyleCase> {};

// style.css is there in every case, so the "icon" link is dropped for its rel and not for want of
// a file.
TEST_P(Stylesheets, plain_stylesheet_links_are_inlined_and_every_other_link_removed) {
    write("style.css", "td{color:red}");
    write("Preview.html", GetParam().page);
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    EXPECT_EQ((*sheets)[0].html, GetParam().shown);
}

// A stylesheet that can't be found costs only its link, and the call still succeeds. The last case
// has no closing ">", so there is no complete tag to replace and the text stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Links, Stylesheets,
    ::testing::Values(StyleCase{"a<link rel=\"stylesheet\" href=\"style.css\">b", "a<style>td{color:red}</style>b"},
                      StyleCase{"a<link rel=\"icon\" href=\"style.css\">b", "ab"},
                      StyleCase{"a<link rel=\"stylesheet\" href=\"css/style.css\">b", "ab"},
                      StyleCase{"a<link rel=\"stylesheet\" href=\"..style.css\">b", "ab"},
                      StyleCase{"a<link rel=\"stylesheet\" href=\"missing.css\">b", "ab"},
                      StyleCase{"a<link rel=\"stylesheet\">b", "ab"},
                      StyleCase{"a<link rel=\"stylesheet\" href=\"style.css\"", "a<link rel=\"stylesheet\" href=\"style.css\""}));

struct ScriptCase {
    std::string page;
    std::string shown;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.page; }

class Scripts : public QuickLookSheetsTest, public ::testing::WithParamInterface<ScriptCase> {};

// Only the main page is written here, which shows that a page returned as the single sheet goes
// through the same removal as any tab would need.
TEST_P(Scripts, are_removed_with_exact_case_and_an_unclosed_one_drops_the_rest) {
    write("Preview.html", GetParam().page);
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    EXPECT_EQ((*sheets)[0].html, GetParam().shown);
}

// The match is on lower-case letters alone, so "<SCRIPT>" stays. In the last case the link lies
// inside the script and goes with it.
INSTANTIATE_TEST_SUITE_P(Cases, Scripts,
                         ::testing::Values(ScriptCase{"a<script>x()</script>b<script src=\"y.js\"></script>c", "abc"},
                                           ScriptCase{"a<script>x()", "a"},
                                           ScriptCase{"a<SCRIPT>x()</SCRIPT>b", "a<SCRIPT>x()</SCRIPT>b"},
                                           ScriptCase{"<script><link rel=\"stylesheet\" href=\"s.css\"></script>t", "t"}));

struct CutCase {
    std::size_t rows;
    bool cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.rows; }

class RowCounts : public QuickLookSheetsTest, public ::testing::WithParamInterface<CutCase> {};

// The cut mark only reports the row count. The HTML has to come back equal to the page, with row
// 4096 still in it.
TEST_P(RowCounts, mark_a_sheet_cut_above_4095_rows_and_never_shorten_it) {
    const std::string page = rows(GetParam().rows);
    write("Preview.html", tab("Big", "big.html"));
    write("big.html", page);
    auto sheets = read();
    ASSERT_TRUE(sheets.ok());
    EXPECT_EQ((*sheets)[0].isCut, GetParam().cut);
    EXPECT_EQ((*sheets)[0].html, page);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowCounts, ::testing::Values(CutCase{4095, false}, CutCase{4096, true}));

// What is counted is the text "<tr", not parsed rows. With 4095 of them the sheet is at the limit,
// so "<track>" makes 4096 and sets the mark, while "<TR>" adds nothing.
TEST(QuickLookSheetRows, every_lower_case_tr_counts_including_track) {
    std::string html;
    for (int i = 0; i < 4095; ++i) html += "<tr>";
    EXPECT_FALSE(sheet_ready_to_show("", html, "/nowhere").isCut);
    EXPECT_TRUE(sheet_ready_to_show("", html + "<track>", "/nowhere").isCut);
    EXPECT_FALSE(sheet_ready_to_show("", html + "<TR>", "/nowhere").isCut);
}

// Comparing the dumped text is what fixes the order: sorted by key, the fields would run html,
// isCut, name.
TEST(QuickLookSheetJson, keeps_the_fields_in_order) {
    QuickLookSheet sheet{"A", "<p>", true};
    EXPECT_EQ(to_json(std::vector<QuickLookSheet>{sheet}).dump(), R"([{"name":"A","html":"<p>","isCut":true}])");
}

// The attribute must be written as the name, an equals sign and a double quote with no blanks
// between them. Single quotes or a missing end quote give no value, and entities are left for the
// caller.
TEST(AttributeAfter, reads_up_to_the_next_quote_without_decoding) {
    EXPECT_EQ(attribute_after("x href=\"a&amp;b\" y", "href"), "a&amp;b");
    EXPECT_EQ(attribute_after("href='a'", "href"), std::nullopt);
    EXPECT_EQ(attribute_after("href=\"open", "href"), std::nullopt);
    EXPECT_EQ(attribute_after("href = \"a\"", "href"), std::nullopt);
}

// The bundles the document helper writes read back exactly.
struct WrittenBundles : QuickLookSheetsTest {};

// The label holds a literal "&nbsp;" that must come back as those six characters and not as a
// blank. That works only if the writer escapes its ampersand and the reader decodes ampersands
// last.
TEST_F(WrittenBundles, labels_and_cells_round_trip_through_the_escapes) {
    using namespace sheet_bundle;
    std::vector<Sheet> sheets{{"Fruit & <Veg> \"q\" 's' &nbsp;", {{"<script>alert(1)</script>", "a&b"}}},
                              {"Second", {{"B1"}}}};
    ASSERT_TRUE(write_bundle(bundle, sheets));
    auto read_back = read();
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    ASSERT_EQ(read_back->size(), 2u);
    EXPECT_EQ((*read_back)[0].name, "Fruit & <Veg> \"q\" 's' &nbsp;");
    EXPECT_EQ((*read_back)[1].name, "Second");
    const std::string& html = (*read_back)[0].html;
    // The cell's text survives the reader's script removal only because the writer escaped the
    // angle brackets.
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("<style>"), std::string::npos) << "the sheet's stylesheet is inlined";
    EXPECT_EQ(html.find("<link"), std::string::npos);
}

// Cells are numbered from 1, so the text of a cell tells which row it came from.
TEST_F(WrittenBundles, a_sheet_of_4095_rows_is_whole_and_one_of_4096_reads_as_cut) {
    using namespace sheet_bundle;
    auto sheet_of = [](std::size_t n) {
        SheetBuilder b("S");
        for (std::size_t i = 0; i < n; ++i) {
            b.begin_row();
            b.add_cell(std::to_string(i + 1));
            b.end_row();
        }
        return b.finish();
    };
    // For 5000 rows the writer stops after row 4096, one past the limit. That extra row is what
    // lets the reader see that the sheet was cut; with 4095 it would look whole.
    ASSERT_TRUE(write_bundle(bundle, {sheet_of(4095), sheet_of(5000)}));
    auto read_back = read();
    ASSERT_TRUE(read_back.ok());
    EXPECT_FALSE((*read_back)[0].isCut);
    EXPECT_TRUE((*read_back)[1].isCut);
    const std::string& cut = (*read_back)[1].html;
    EXPECT_NE(cut.find("<td>4096</td>"), std::string::npos);
    EXPECT_EQ(cut.find("<td>4097</td>"), std::string::npos) << "rows past the cut are not written";
}

// The count given to begin_row and add_cell repeats that row or cell. The first row ends at "b",
// as its 16000 blanks are dropped. Three blank rows follow at 1 to 3 and are kept because "c"
// comes after them at 4 and 5, while the last million are dropped: 1 + 3 + 2 = 6.
TEST(SheetBuilder, trailing_blank_rows_and_cells_cost_nothing_and_inner_ones_are_kept) {
    using namespace sheet_bundle;
    SheetBuilder b("S");
    b.begin_row();
    b.add_cell("a");
    b.add_cell("", 2);
    b.add_cell("b");
    b.add_cell("", 16000);
    b.end_row();
    b.begin_row(3);
    b.add_cell("", 1024);
    b.end_row();
    b.begin_row(2);
    b.add_cell("c");
    b.end_row();
    b.begin_row(1'000'000);
    b.end_row();
    Sheet s = b.finish();
    ASSERT_EQ(s.rows.size(), 6u);
    EXPECT_EQ(s.rows[0], (Row{"a", "", "", "b"}));
    EXPECT_TRUE(s.rows[1].empty());
    EXPECT_EQ(s.rows[4], (Row{"c"}));
    EXPECT_EQ(s.rows[5], (Row{"c"}));
}

// Repeats that do hold text can't be dropped as blank, so here the limits have to stop them: a
// million rows or cells end at kMaxRows or kMaxColumns.
TEST(SheetBuilder, keeps_the_row_and_column_limits) {
    using namespace sheet_bundle;
    SheetBuilder tall("S");
    tall.begin_row(1'000'000);
    tall.add_cell("x");
    tall.end_row();
    EXPECT_EQ(tall.finish().rows.size(), kMaxRows);
    SheetBuilder wide("S");
    wide.begin_row();
    wide.add_cell("x", 1'000'000);
    wide.end_row();
    EXPECT_EQ(wide.finish().rows[0].size(), kMaxColumns);
}

}  // namespace
