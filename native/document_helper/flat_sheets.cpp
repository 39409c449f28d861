#include "document_helper/flat_sheets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "library/library_files.h"

namespace quarn::document_helper {

namespace {

using sheet_bundle::SheetBuilder;

struct Reader {
    std::vector<sheet_bundle::Sheet> sheets;
    std::unique_ptr<SheetBuilder> sheet;
    int table_depth = 0;    // nesting of table:table (sub-tables are read as text of their cell)
    bool in_row = false;
    bool in_cell = false;
    std::size_t cell_times = 1;
    std::string cell;
    int paragraphs = 0;     // text:p / text:h seen in the current cell
    int text_depth = 0;     // inside a paragraph
    int skip_depth = 0;     // inside an annotation or other content that is not the cell's text
};

std::size_t repeat_of(const gchar** names, const gchar** values, const char* attribute) {
    for (int i = 0; names[i]; ++i) {
        if (std::strcmp(names[i], attribute) == 0) {
            char* end = nullptr;
            unsigned long long n = std::strtoull(values[i], &end, 10);
            if (end != values[i] && n > 0) return static_cast<std::size_t>(std::min<unsigned long long>(n, 1u << 30));
        }
    }
    return 1;
}

const char* attribute_of(const gchar** names, const gchar** values, const char* attribute) {
    for (int i = 0; names[i]; ++i) {
        if (std::strcmp(names[i], attribute) == 0) return values[i];
    }
    return nullptr;
}

bool is_skipped(std::string_view element) {
    return element == "office:annotation" || element == "draw:frame" || element == "draw:custom-shape" ||
           element == "text:note";
}

void start_element(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values,
                   gpointer data, GError**) {
    auto& r = *static_cast<Reader*>(data);
    std::string_view name(element);
    if (r.skip_depth > 0) {
        ++r.skip_depth;
        return;
    }
    if (name == "table:table") {
        if (++r.table_depth == 1) {
            const char* label = attribute_of(names, values, "table:name");
            r.sheet = std::make_unique<SheetBuilder>(label ? label : "");
        }
        return;
    }
    if (r.table_depth != 1 || !r.sheet) return;
    if (r.in_cell && is_skipped(name)) {
        r.skip_depth = 1;
        return;
    }
    if (name == "table:table-row") {
        r.in_row = true;
        r.sheet->begin_row(repeat_of(names, values, "table:number-rows-repeated"));
    } else if (r.in_row && (name == "table:table-cell" || name == "table:covered-table-cell")) {
        r.in_cell = true;
        r.cell.clear();
        r.paragraphs = 0;
        r.cell_times = repeat_of(names, values, "table:number-columns-repeated");
    } else if (r.in_cell && (name == "text:p" || name == "text:h")) {
        if (r.paragraphs++ > 0) r.cell += '\n';
        ++r.text_depth;
    } else if (r.in_cell && r.text_depth > 0) {
        if (name == "text:s") {
            r.cell.append(std::min<std::size_t>(repeat_of(names, values, "text:c"), 1024), ' ');
        } else if (name == "text:tab") {
            r.cell += '\t';
        } else if (name == "text:line-break") {
            r.cell += '\n';
        }
    }
}

void end_element(GMarkupParseContext*, const gchar* element, gpointer data, GError**) {
    auto& r = *static_cast<Reader*>(data);
    std::string_view name(element);
    if (r.skip_depth > 0) {
        --r.skip_depth;
        return;
    }
    if (name == "table:table") {
        if (r.table_depth-- == 1 && r.sheet) {
            r.sheets.push_back(r.sheet->finish());
            r.sheet.reset();
        }
        return;
    }
    if (r.table_depth != 1 || !r.sheet) return;
    if (name == "table:table-row" && r.in_row) {
        r.in_row = false;
        r.sheet->end_row();
    } else if ((name == "table:table-cell" || name == "table:covered-table-cell") && r.in_cell) {
        r.in_cell = false;
        r.sheet->add_cell(std::move(r.cell), r.cell_times);
        r.cell.clear();
    } else if ((name == "text:p" || name == "text:h") && r.text_depth > 0) {
        --r.text_depth;
    }
}

void text(GMarkupParseContext*, const gchar* chunk, gsize length, gpointer data, GError**) {
    auto& r = *static_cast<Reader*>(data);
    if (r.skip_depth == 0 && r.in_cell && r.text_depth > 0) r.cell.append(chunk, length);
}

}  // namespace

std::optional<std::vector<sheet_bundle::Sheet>> read_flat_sheets(const std::filesystem::path& fods) {
    int fd = library_files::open_regular_file(fods);
    if (fd < 0) return std::nullopt;
    Reader reader;
    GMarkupParser parser{start_element, end_element, text, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &reader, nullptr);
    bool ok = true;
    char buffer[1 << 16];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = g_markup_parse_context_parse(context, buffer, n, nullptr);
    }
    if (ok) ok = g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    ::close(fd);
    if (!ok || reader.sheets.empty()) return std::nullopt;
    return std::move(reader.sheets);
}

}  // namespace quarn::document_helper
