#pragma once
// Previews and thumbnails of library documents, made by the document helper (our stand-in
// for the system's preview tool) run as a child with a time limit. Previews are cached in
// the application's cache folder under a key made from the library path; a preview bundle
// is built in a private folder and moved into place only when complete, one build per key
// at a time. Thumbnails are drawn in a private scratch folder that never outlives the call.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quarn::document_previews {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kPreviewFailed = "Couldn't preview the document.";
inline constexpr const char* kDrawFailed = "Couldn't draw the document.";
inline constexpr const char* kNoCache = "Couldn't find Quarn's cache.";

// The helper and how long one run may take: well inside the document job's minute, with
// room for a thumbnail and a preview in one run of the job.
struct Tool {
    std::filesystem::path program;
    std::chrono::milliseconds time_limit{25'000};
};

// "quarn-document-helper" beside the running executable.
Tool default_tool();
// The tool in use: the default unless a test installed another.
Tool installed_tool();
void install_tool(Tool tool);
void reset_tool();

// Every character that is not an ASCII letter or digit becomes one "-" (a non-ASCII
// character, however many bytes long, counts as one).
std::string preview_key(std::string_view path);

// The application cache folder + "document-previews/" + the key. Creates nothing.
Result<std::filesystem::path> preview_folder(std::string_view path);

// The bundle's "Preview.html", from the cache or freshly made.
Result<std::filesystem::path> write_preview(const Tool& tool, const std::filesystem::path& document,
                                            const std::filesystem::path& folder);

// The PNG of the document's first page, longest side at most 1024.
Result<Bytes> draw_thumbnail(const Tool& tool, const std::filesystem::path& document);

// The commands: `path` is library-relative, as the page sent it.
Status write_document_preview(const Tool& tool, const std::string& path);
Result<Bytes> draw_document_thumbnail(const Tool& tool, const std::string& path);

}  // namespace quarn::document_previews
