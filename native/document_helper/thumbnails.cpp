/*
 * Draws a document into a cairo image surface and saves it as a PNG. A PDF's first page is scaled
 * to fit and rendered by poppler. For a table, a bounded piece of the file is read, the delimiter
 * is guessed from its first line, the text is split into rows, and Pango sets the cells on a fixed
 * grid. The size must be at least 1, and both drawing functions return false when the source
 * cannot be opened or the PNG cannot be written.
 */
#include "document_helper/thumbnails.h"

#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <pango/pangocairo.h>
#include <poppler.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/descriptor_io.h"
#include "core/text.h"
#include "library/library_files.h"

namespace quarn::document_helper {

namespace {

// Rows and columns a table thumbnail shows at most, and how much of the file it reads.
constexpr std::size_t kTableRows = 40;
// An upper bound only: the grid is six columns wide, so the width test in the drawing loop ends a
// row sooner.
constexpr std::size_t kTableColumns = 12;
constexpr std::size_t kTableBytes = 256 * 1024;

bool write_png(cairo_surface_t* surface, const std::filesystem::path& png) {
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, png.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The first bytes of a file, as UTF-8 text.
std::string read_start(const std::filesystem::path& path, std::size_t limit) {
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats until the limit or the end of
    // the file. An interrupted call is retried; another error keeps what has been read so far.
    while (got < limit) {
        ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    // Left in place, the mark would become part of the first cell, and a quote after it would no
    // longer open a quoted field.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return utf8_lossy(bytes);
}

// The delimiter most used on the first line, among those a CSV reader tries.
char detect_delimiter(std::string_view text) {
    const char candidates[] = {',', '\t', '|', ';', '\x1e', '\x1f'};
    std::string_view line = text.substr(0, text.find('\n'));
    char best = ',';
    std::size_t most = 0;
    // Only a strictly higher count wins, so ties go to the earlier candidate and a line with none
    // of them gives a comma. "a;b;c,d" has one comma and two semicolons, so ";" is chosen.
    // Delimiters inside quotes are counted as well.
    for (char c : candidates) {
        std::size_t n = static_cast<std::size_t>(std::count(line.begin(), line.end(), c));
        if (n > most) {
            most = n;
            best = c;
        }
    }
    return best;
}

// Quoted fields as in RFC 4180; stops after `max_rows` rows.
std::vector<std::vector<std::string>> parse_table(std::string_view text, char delimiter, std::size_t max_rows) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    auto end_row = [&] {
        row.push_back(std::move(field));
        field.clear();
        // A blank line yields one empty field and is dropped, while a line holding only a
        // delimiter yields two and is kept.
        bool empty = row.size() == 1 && row[0].empty();
        if (!empty) rows.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size() && rows.size() < max_rows; ++i) {
        char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character, and the extra step
            // skips its second half. The field "b,""c""" in its outer quotes becomes b,"c" with
            // the comma kept as text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == delimiter) {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            // Carriage returns outside quotes are dropped, so CRLF and LF line ends give the same
            // rows.
            field += c;
        }
    }
    // The last line may lack a newline, or the text may have been cut at the byte limit; what was
    // gathered still becomes a row if there is room.
    if (rows.size() < max_rows && (!field.empty() || !row.empty())) end_row();
    return rows;
}

}  // namespace

bool draw_pdf_thumbnail(const std::filesystem::path& pdf, int size, const std::filesystem::path& png) {
    GError* error = nullptr;
    // Poppler opens documents by URI, and GLib builds one only from an absolute path.
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(pdf).c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!document) {
        g_clear_error(&error);
        return false;
    }
    bool ok = false;
    if (poppler_document_get_n_pages(document) > 0) {
        PopplerPage* page = poppler_document_get_page(document, 0);
        double width = 0, height = 0;
        if (page) poppler_page_get_size(page, &width, &height);
        // A page without a finite, positive size would make the scale meaningless, so nothing is
        // drawn and the result stays false.
        if (page && std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) {
            const double scale = size / std::max(width, height);
            // The longer side is scaled to the requested size. A 10 by 10000 page at size 256 has
            // scale 0.0256 and a width of 0.256, which rounds down to 0 and is raised to 1.
            const int w = std::clamp(static_cast<int>(std::floor(width * scale)), 1, size);
            const int h = std::clamp(static_cast<int>(std::floor(height * scale)), 1, size);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            cairo_t* cr = cairo_create(surface);
            // The surface starts out black and poppler does not paint the paper, so the white
            // ground must come first.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_scale(cr, scale, scale);
            poppler_page_render(page, cr);
            cairo_destroy(cr);
            // Cairo reports a failed allocation or drawing through the surface's status rather
            // than a null pointer, so one check here covers the steps above.
            ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && write_png(surface, png);
            cairo_surface_destroy(surface);
        }
        if (page) g_object_unref(page);
    }
    g_object_unref(document);
    return ok;
}

bool draw_table_thumbnail(const std::filesystem::path& table, int size, const std::filesystem::path& png) {
    // Opened once just to test it: read_start returns an empty string for an unreadable file and
    // for an empty one alike. An empty table still gets a blank grid.
    int fd = library_files::open_regular_file(table);
    if (fd < 0) return false;
    ::close(fd);
    std::string text = read_start(table, kTableBytes);
    auto rows = parse_table(text, detect_delimiter(text), kTableRows);

    const int width = size;
    const int height = size * 3 / 4;
    // At size 256 the picture is 256 by 192, with 24 rows of 8 pixels and 6 columns of about 42.7.
    const double row_height = height / 24.0;
    const double column_width = width / 6.0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The header row's band, then the grid lines.
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.96);
    cairo_rectangle(cr, 0, 0, width, row_height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.87);
    cairo_set_line_width(cr, 1);
    for (double y = row_height; y < height; y += row_height) {
        // The half pixel puts a one-pixel line on pixel centres; on a whole coordinate it would
        // blur across two pixels.
        cairo_move_to(cr, 0, std::floor(y) + 0.5);
        cairo_line_to(cr, width, std::floor(y) + 0.5);
    }
    for (double x = column_width; x < width; x += column_width) {
        cairo_move_to(cr, std::floor(x) + 0.5, 0);
        cairo_line_to(cr, std::floor(x) + 0.5, height);
    }
    cairo_stroke(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, row_height * 0.5 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Leaves a quarter of the row height free on both sides of the cell, matching the offset used
    // when the text is placed. Longer text ends in an ellipsis.
    pango_layout_set_width(layout, static_cast<int>((column_width - row_height * 0.5) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Keeps a cell with line breaks inside quotes on one line, so it does not spill into the rows
    // below.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // The half pixel of tolerance keeps rounding from losing the last row that fits.
    for (std::size_t r = 0; r < rows.size() && (r + 1) * row_height <= height + 0.5; ++r) {
        for (std::size_t c = 0; c < rows[r].size() && c < kTableColumns && c * column_width < width; ++c) {
            pango_layout_set_text(layout, rows[r][c].c_str(), -1);
            pango_font_description_set_weight(font, r == 0 ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
            // The layout keeps its own copy of the font description, so a changed weight takes
            // effect only when it is set again.
            pango_layout_set_font_description(layout, font);
            int text_w = 0, text_h = 0;
            pango_layout_get_pixel_size(layout, &text_w, &text_h);
            cairo_set_source_rgb(cr, r == 0 ? 0.2 : 0.12, r == 0 ? 0.2 : 0.12, r == 0 ? 0.24 : 0.14);
            cairo_move_to(cr, c * column_width + row_height * 0.25, r * row_height + (row_height - text_h) / 2);
            pango_cairo_show_layout(cr, layout);
        }
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && write_png(surface, png);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace quarn::document_helper
