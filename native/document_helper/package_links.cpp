/*
 * Streams a zip package into a new zip, entry by entry, through libarchive. Entries whose names
 * end in ".rels" are gathered in memory, parsed with GLib's markup parser and written anew from
 * the relationships that pass the target check; other regular entries go through block by block
 * with their bytes unchanged. The parser hands start tags to a callback, which collects the
 * survivors in a reader object that lives for one part. A read, parse or write error ends the copy
 * with false, and a partly written file may then remain, so the copy is for use only after true.
 */
#include "document_helper/package_links.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cctype>
#include <glib.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::document_helper {

namespace fs = std::filesystem;

namespace {

// 16,777,216 bytes, counted on the unpacked data, because a small compressed entry can unpack to a
// very large one. Entries that are streamed need no such limit.
constexpr std::size_t kMaxRelationshipsPart = 16u << 20;

// True for a target that names something outside the package: a URL of any scheme, a
// network or Windows path, or a part name that climbs above the package's top.
bool leads_out(std::string_view source_folder, std::string_view target) {
    // The walk below splits on "/" only and would take "..\..\x" for a single plain name, so a
    // backslash anywhere is refused here.
    if (target.find('\\') != std::string_view::npos || target.starts_with("//")) return true;
    // The text before the first colon is a scheme when it starts with a letter and holds only
    // letters, digits, "+", "-" or ".". So "mailto:a" and "C:/a" lead out, while "#Sheet1!A1:B2"
    // goes on to the path walk.
    const auto colon = target.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        bool scheme = std::isalpha(static_cast<unsigned char>(target[0])) != 0;
        for (char c : target.substr(0, colon))
            scheme = scheme && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        if (scheme) return true;
    }
    // A relative target starts in the source part's folder, an absolute one at the package's top.
    // From "word", "../media/a.png" passes depths 1, 0, 1, 2 and stays inside; "../../a" passes 1,
    // 0, -1 and leads out. Depth is tested at every "..", so a path that climbs out and comes back
    // is refused too.
    std::string path = target.starts_with("/") ? std::string(target) : std::string(source_folder) + "/" + std::string(target);
    int depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// The values are held unescaped, as the parser delivers them, so they must be escaped again when
// written.
struct Relationship {
    std::string id, type, target;
};

// The parser's user data: source_folder must be set before parsing starts, and kept grows in
// document order.
struct RelationshipsReader {
    std::string source_folder;
    std::vector<Relationship> kept;
};

void on_relationship(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values,
                     gpointer data, GError**) {
    std::string_view name = element;
    // A namespace prefix is cut off, so "p:Relationship" is handled like "Relationship".
    if (auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name != "Relationship") return;
    auto* reader = static_cast<RelationshipsReader*>(data);
    Relationship r;
    // Without a TargetMode attribute the relationship counts as internal. With one, only
    // "Internal", in any case, does, so an unknown mode is dropped like "External".
    bool external = false;
    for (int i = 0; names[i]; ++i) {
        const std::string_view key = names[i];
        if (key == "Id") r.id = values[i];
        else if (key == "Type") r.type = values[i];
        else if (key == "Target") r.target = values[i];
        else if (key == "TargetMode") external = g_ascii_strcasecmp(values[i], "Internal") != 0;
    }
    // Returning without setting the parser's error lets the parse go on: a dropped relationship
    // does not fail the part.
    if (external || leads_out(reader->source_folder, r.target)) return;
    reader->kept.push_back(std::move(r));
}

std::string escaped_attribute(const std::string& value) {
    gchar* text = g_markup_escape_text(value.c_str(), static_cast<gssize>(value.size()));
    std::string out(text);
    g_free(text);
    return out;
}

// The relationships part `name` with every relationship that leads out of the package
// left out; nothing when it is no well-formed XML.
std::optional<std::string> relationships_kept_inside(const std::string& name, std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
    // "word/_rels/document.xml.rels" belongs to a part in "word".
    RelationshipsReader reader;
    // The top-level "_rels/.rels" gives position 0 and leaves the folder empty, which stands for
    // the package's top. "word/_rels/document.xml.rels" gives 5, and the first 4 characters are
    // "word".
    const auto rels = name.rfind("_rels/");
    if (rels != std::string::npos && rels > 0) reader.source_folder = name.substr(0, rels - 1);
    GMarkupParser parser{on_relationship, nullptr, nullptr, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &reader, nullptr);
    // The second call catches input that stops early, such as an element left unclosed. Both must
    // succeed before the collected list is used.
    bool ok = g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr) &&
              g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    if (!ok) return std::nullopt;
    // The part is built afresh, so nothing but the three stored attributes carries over.
    // TargetMode can be left out because only internal relationships remain, and with none kept
    // the result is still a complete, empty list.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : reader.kept)
        out += "<Relationship Id=\"" + escaped_attribute(r.id) + "\" Type=\"" + escaped_attribute(r.type) +
               "\" Target=\"" + escaped_attribute(r.target) + "\"/>";
    out += "</Relationships>";
    return out;
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

}  // namespace

// Decides by the extension alone, without opening the file; the list must stay in lower case to
// match the lowered extension.
bool is_office_open_xml(const fs::path& document) {
    std::string ext = document.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const kKinds[] = {".docx", ".docm", ".dotx", ".dotm", ".xlsx", ".xlsm", ".xltx",
                                         ".xltm", ".pptx", ".pptm", ".potx", ".potm", ".ppsx", ".ppsm"};
    return std::find(std::begin(kKinds), std::end(kKinds), ext) != std::end(kKinds);
}

bool copy_without_outside_links(const fs::path& document, const fs::path& copy) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_new());
    if (!in || !out) return false;
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_filename(in.get(), document.c_str(), 1 << 16) != ARCHIVE_OK) return false;
    if (archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
        archive_write_open_filename(out.get(), copy.c_str()) != ARCHIVE_OK)
        return false;
    archive_entry* entry = nullptr;
    bool any = false;
    for (;;) {
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // A warning on a header still leaves a usable entry, so the copy continues; anything worse
        // ends it.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return false;
        // Folders, links and other special entries are not copied. The next header call skips
        // whatever data they had.
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        std::string data;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const bool relationships = name.ends_with(".rels");
        // A new entry takes only the name from the source, with a fixed type and mode, so other
        // metadata is not carried along.
        std::unique_ptr<archive_entry, EntryFree> written(archive_entry_new());
        archive_entry_set_pathname(written.get(), name.c_str());
        archive_entry_set_filetype(written.get(), AE_IFREG);
        archive_entry_set_perm(written.get(), 0644);
        if (relationships) {
            while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                // Checked before appending, so the buffer never grows past the limit.
                if (data.size() + size > kMaxRelationshipsPart) return false;
                data.append(static_cast<const char*>(block), size);
            }
            if (r != ARCHIVE_EOF) return false;
            auto kept = relationships_kept_inside(name, data);
            if (!kept) return false;
            // The filtered text differs in length from the source entry, so its own size is what
            // the header must state.
            archive_entry_set_size(written.get(), static_cast<la_int64_t>(kept->size()));
            if (archive_write_header(out.get(), written.get()) != ARCHIVE_OK ||
                archive_write_data(out.get(), kept->data(), kept->size()) != static_cast<la_ssize_t>(kept->size()))
                return false;
        } else {
            // The size is unknown until the data has been read: the entry is written without it.
            archive_entry_unset_size(written.get());
            if (archive_write_header(out.get(), written.get()) != ARCHIVE_OK) return false;
            while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK)
                if (archive_write_data(out.get(), block, size) != static_cast<la_ssize_t>(size)) return false;
            // The loop also stops on errors and warnings; only a proper end of the entry's data
            // lets the copy go on.
            if (r != ARCHIVE_EOF) return false;
        }
        any = true;
    }
    // A package without a single regular entry is refused. The explicit close writes the zip's
    // closing directory and reports failure, which the deleter would pass over.
    return any && archive_write_close(out.get()) == ARCHIVE_OK;
}


}  // namespace quarn::document_helper
