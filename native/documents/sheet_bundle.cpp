/*
 * Turns in-memory sheets into a folder of static HTML: a main page of tab headers and links, a
 * numbered table page per sheet and a shared stylesheet. A caller feeds a SheetBuilder row by row
 * with begin_row, add_cell and end_row, takes the result with finish, and hands the collected
 * sheets to write_bundle. The builder enforces the row and column limits, while the page functions
 * write whatever they receive. Page names come from a sheet's position, so links and files match
 * because both are numbered from the same vector.
 */
#include "documents/sheet_bundle.h"

#include <algorithm>

#include "library/library_files.h"

namespace quarn::sheet_bundle {

// Works in one pass over the source, so the ampersand of an entity just written is not escaped
// again: `<&` becomes `&lt;&amp;`. Other bytes are copied as they are, which keeps UTF-8 sequences
// whole.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string sheet_page_name(std::size_t n) { return "sheet-" + std::to_string(n) + ".html"; }

std::string main_page(const std::vector<Sheet>& sheets) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Preview</title></head><body>\n";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        page += "<div class=\"TabHeader\">";
        page += escape(sheets[i].name);
        page += "</div><a href=\"";
        page += sheet_page_name(i + 1);
        page += "\"></a>\n";
    }
    page += "</body></html>\n";
    return page;
}

// Pads short rows to the longest one so the grid stays rectangular: with rows of 3 and 1 cells,
// the second gets two empty cells after its own.
std::string sheet_page(const Sheet& sheet) {
    std::size_t width = 0;
    for (const auto& row : sheet.rows) width = std::max(width, row.size());
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    page += escape(sheet.name);
    page += "</title><link rel=\"stylesheet\" href=\"";
    page += kStylesheet;
    page += "\"></head><body>\n<table>\n";
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const Row& row = sheet.rows[r];
        page += "<tr><th>";
        page += std::to_string(r + 1);
        page += "</th>";
        for (std::size_t c = 0; c < width; ++c) {
            page += "<td>";
            if (c < row.size()) page += escape(row[c]);
            page += "</td>";
        }
        page += "</tr>\n";
    }
    page += "</table>\n</body></html>\n";
    return page;
}

std::string stylesheet() {
    return "body{margin:0;font:12px/1.4 system-ui,sans-serif;color:#1d1d1f;background:#fff}\n"
           "table{border-collapse:collapse}\n"
           "th,td{border:1px solid #d9d9de;padding:2px 6px;white-space:pre-wrap;vertical-align:top}\n"
           "th{background:#f3f3f5;color:#6e6e73;font-weight:500;text-align:right}\n";
}

bool write_bundle(const std::filesystem::path& bundle, const std::vector<Sheet>& sheets) {
    if (!library_files::create_folders(bundle)) return false;
    if (!library_files::write_whole_file(bundle / kStylesheet, stylesheet())) return false;
    // A failure returns at once and leaves the files already written in place, without a new main
    // page.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!library_files::write_whole_file(bundle / sheet_page_name(i + 1), sheet_page(sheets[i]))) return false;
    }
    // The main page last: its presence is what marks a finished bundle.
    return library_files::write_whole_file(bundle / kMainPage, main_page(sheets)).ok();
}

SheetBuilder::SheetBuilder(std::string name) { sheet_.name = std::move(name); }

void SheetBuilder::begin_row(std::size_t times) {
    row_.clear();
    pending_cells_ = 0;
    row_times_ = std::max<std::size_t>(times, 1);
}

// Blank cells are only counted until text follows: "a", a blank repeated 3 times, then "b" gives a
// row of 5 cells.
void SheetBuilder::add_cell(std::string text, std::size_t times) {
    if (times == 0) return;
    if (text.empty()) {
        pending_cells_ += times;
        return;
    }
    // Evaluated again after the blanks go in, because they use up room too. With one cell present
    // and 2000 blanks held back, 1023 blanks fill the row and the text after them is dropped.
    auto room = [&] { return kMaxColumns - std::min(kMaxColumns, row_.size()); };
    row_.insert(row_.end(), std::min(pending_cells_, room()), std::string());
    pending_cells_ = 0;
    std::size_t n = std::min(times, room());
    for (std::size_t i = 0; i < n; ++i) row_.push_back(text);
}

// A row whose cells were all blank never reached row_, so it is counted as a blank row here.
void SheetBuilder::end_row() {
    if (row_.empty()) {
        pending_rows_ += row_times_;
        return;
    }
    auto room = [&] { return kMaxRows - std::min(kMaxRows, sheet_.rows.size()); };
    std::size_t blanks = std::min(pending_rows_, room());
    sheet_.rows.insert(sheet_.rows.end(), blanks, Row());
    pending_rows_ = 0;
    std::size_t n = std::min(row_times_, room());
    for (std::size_t i = 0; i < n; ++i) sheet_.rows.push_back(row_);
    row_.clear();
}

// Moves the sheet out, so the builder is spent afterwards; blank rows still held back are dropped.
Sheet SheetBuilder::finish() { return std::move(sheet_); }

}  // namespace quarn::sheet_bundle
