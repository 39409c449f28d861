#pragma once
// The preview bundle of a workbook as the document helper writes it: "Preview.html" with one
// tab header per sheet followed by the sheet page's link, and one escaped HTML table per
// sheet, cut at a fixed number of rows. What `quick_look_sheets` reads, written exactly.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::sheet_bundle {

// Rows written per sheet at most; a sheet cut here reads as cut.
inline constexpr std::size_t kMaxRows = 4096;
// Cells written per row at most.
inline constexpr std::size_t kMaxColumns = 1024;

inline constexpr const char* kMainPage = "Preview.html";
inline constexpr const char* kStylesheet = "sheet.css";

using Row = std::vector<std::string>;

struct Sheet {
    std::string name;
    std::vector<Row> rows;  // at most kMaxRows, each at most kMaxColumns cells
};

// Escapes with exactly the entities the reader decodes: &amp; &lt; &gt; &quot; &#39;.
std::string escape(std::string_view text);

// The file name of the n-th sheet's page (from 1).
std::string sheet_page_name(std::size_t n);

std::string main_page(const std::vector<Sheet>& sheets);
std::string sheet_page(const Sheet& sheet);
std::string stylesheet();

// Writes the bundle folder (created, with its parent) and its pages. False on a failed write.
bool write_bundle(const std::filesystem::path& bundle, const std::vector<Sheet>& sheets);

// Adds rows to a sheet while keeping its limits: empty rows and cells are held back until
// something follows them, so trailing blanks (often repeated a million times) cost nothing.
class SheetBuilder {
public:
    explicit SheetBuilder(std::string name);
    // Starts a row repeated `times` times.
    void begin_row(std::size_t times = 1);
    void add_cell(std::string text, std::size_t times = 1);
    void end_row();
    bool is_full() const { return sheet_.rows.size() >= kMaxRows; }
    Sheet finish();

private:
    Sheet sheet_;
    Row row_;
    std::size_t row_times_ = 1;
    std::size_t pending_cells_ = 0;
    std::size_t pending_rows_ = 0;
};

}  // namespace quarn::sheet_bundle
