/*
 * Turns an HTML preview bundle into sheets that can be shown without the bundle's folder.
 * preview_document resolves the library path, gets the bundle's main page from the preview cache
 * or the helper, and passes it to read_quick_look_sheets. That function scans the page for tab
 * headers, reads the file each tab points to, and prepares each one by dropping script elements
 * and putting stylesheets inline. The scanning is plain text search, not HTML parsing, so it
 * depends on the exact spelling of the markup.
 */
#include "documents/quick_look_sheets.h"

#include <unistd.h>

#include "core/descriptor_io.h"
#include "core/text.h"
#include "library/library_files.h"

namespace quarn::quick_look_sheets {

namespace {

// Ends with the tag's ">", so the text right after a match is already the label.
constexpr std::string_view kTabMarker = "class=\"TabHeader\">";

// A bundle file's text when it is a regular file holding well-formed UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    int fd = library_files::open_regular_file(path);
    if (fd < 0) return std::nullopt;
    std::string text;
    bool ok = read_all(fd, text);
    ::close(fd);
    if (!ok || !is_valid_utf8(text)) return std::nullopt;
    return text;
}

// The search goes on after each match in the old text, so inserted text is never scanned again.
// `from` must not be empty, or the loop would never advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out.append(to);
    }
    out.append(text, at, std::string::npos);
    text = std::move(out);
}

std::string decode_label(std::string label) {
    replace_all(label, "&nbsp;", " ");
    replace_all(label, "&lt;", "<");
    replace_all(label, "&gt;", ">");
    replace_all(label, "&quot;", "\"");
    replace_all(label, "&#39;", "'");
    // Must come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand first
    // would turn it into "<".
    replace_all(label, "&amp;", "&");
    return label;
}

// A target that names a plain file of the bundle folder.
bool is_safe_target(std::string_view name) {
    // "Sheet1.html" passes; "css/a.css" and "../a.css" do not. Any ".." is refused, even inside a
    // name such as "a..b".
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::string without_scripts(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        std::size_t open = text.find("<script", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        std::size_t close = text.find("</script>", open);
        // An element that is never closed takes the rest of the text with it. Otherwise the scan
        // resumes 9 characters on, the length of "</script>".
        if (close == std::string_view::npos) break;
        at = close + 9;
    }
    return out;
}

std::string with_inlined_stylesheets(std::string_view text, const std::filesystem::path& bundle) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        std::size_t open = text.find("<link", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        std::size_t close = text.find('>', open);
        if (close == std::string_view::npos) {
            // A tag without its ">" is kept as it stands, along with everything after it.
            out.append(text.substr(open));
            break;
        }
        std::string_view tag = text.substr(open, close + 1 - open);
        if (tag.find("stylesheet") != std::string_view::npos) {
            auto href = attribute_after(tag, "href");
            if (href && is_safe_target(*href)) {
                // A stylesheet that can't be read is left out without failing the sheet.
                if (auto css = read_text(bundle / *href)) {
                    out.append("<style>");
                    out.append(*css);
                    out.append("</style>");
                }
            }
        }
        // Reached for every complete link tag, so one that wasn't replaced by a style element
        // disappears from the output.
        at = close + 1;
    }
    return out;
}

std::size_t count_rows(std::string_view html) {
    std::size_t count = 0;
    // Closing tags aren't counted, since "</tr" doesn't contain "<tr": "<tr></tr><tr></tr>" gives
    // 2.
    for (std::size_t at = html.find("<tr"); at != std::string_view::npos; at = html.find("<tr", at + 3)) ++count;
    return count;
}

}  // namespace

json to_json(const QuickLookSheet& sheet) {
    json j = json::object();
    j["name"] = sheet.name;
    j["html"] = sheet.html;
    j["isCut"] = sheet.isCut;
    return j;
}

json to_json(const std::vector<QuickLookSheet>& sheets) {
    json list = json::array();
    for (const auto& sheet : sheets) list.push_back(to_json(sheet));
    return list;
}

std::optional<std::string> attribute_after(std::string_view text, std::string_view name) {
    std::string marker(name);
    marker += "=\"";
    // Takes the first match anywhere in the text, so the caller sets the scope by what it passes:
    // one tag for stylesheets, the whole rest of the page for tabs. Only double-quoted values are
    // found.
    std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + marker.size();
    std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

QuickLookSheet sheet_ready_to_show(std::string name, std::string_view html, const std::filesystem::path& bundle) {
    QuickLookSheet sheet;
    sheet.name = std::move(name);
    sheet.html = with_inlined_stylesheets(without_scripts(html), bundle);
    // Exactly kCutRowCount rows is not yet cut. The count covers all rows in the sheet, whichever
    // table they belong to.
    sheet.isCut = count_rows(sheet.html) > kCutRowCount;
    return sheet;
}

Result<std::vector<QuickLookSheet>> read_quick_look_sheets(const std::filesystem::path& page) {
    if (!page.has_parent_path()) return error(kUnreadablePreview);
    const std::filesystem::path bundle = page.parent_path();
    auto main = read_text(page);
    if (!main) return error(kUnreadablePreview);

    std::vector<std::pair<std::string, std::string>> tabs;
    // A view into main's text, which must stay unchanged while the loop runs; the labels and
    // targets it collects are copies of their own.
    std::string_view rest(*main);
    while (true) {
        std::size_t marker = rest.find(kTabMarker);
        if (marker == std::string_view::npos) break;
        rest = rest.substr(marker + kTabMarker.size());
        std::size_t end = rest.find("</div>");
        if (end == std::string_view::npos) break;
        std::string label = decode_label(std::string(rest.substr(0, end)));
        auto target = attribute_after(rest, "href");
        // The search ran to the end of the page, so no later tab can have a target either. A
        // target that isn't a plain name, by contrast, loses only its own tab.
        if (!target) break;
        if (!is_safe_target(*target)) continue;
        tabs.emplace_back(std::move(label), std::move(*target));
    }

    std::vector<QuickLookSheet> sheets;
    // A page without usable tabs is itself the only sheet, with an empty name.
    if (tabs.empty()) {
        sheets.push_back(sheet_ready_to_show("", *main, bundle));
        return sheets;
    }
    sheets.reserve(tabs.size());
    for (auto& [label, target] : tabs) {
        auto text = read_text(bundle / target);
        // One unreadable tab fails the whole preview, so the caller never gets a list with a sheet
        // silently missing.
        if (!text) return error(kUnreadablePreview);
        sheets.push_back(sheet_ready_to_show(std::move(label), *text, bundle));
    }
    return sheets;
}

Result<std::vector<QuickLookSheet>> preview_document(const document_previews::Tool& tool, const std::string& path) {
    auto document = library_files::resolve(library_files::LibraryRoot::library, path);
    if (!document) return error(document.error());
    // The cache folder is derived from the library path as sent, while the helper gets the
    // resolved file. Each step's error is passed on unchanged, and the helper isn't reached unless
    // both succeed.
    auto folder = document_previews::preview_folder(path);
    if (!folder) return error(folder.error());
    auto page = document_previews::write_preview(tool, *document, *folder);
    if (!page) return error(page.error());
    return read_quick_look_sheets(*page);
}

}  // namespace quarn::quick_look_sheets
