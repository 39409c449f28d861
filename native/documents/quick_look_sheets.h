#pragma once
// A spreadsheet's preview bundle turned into self-contained sheets: the main page's tab
// headers give each sheet's label and page; scripts are removed and stylesheets beside the
// pages inlined, by plain substring search.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "documents/document_previews.h"

namespace quarn::quick_look_sheets {

inline constexpr const char* kUnreadablePreview = "Couldn't read the document's preview.";

// More than this many "<tr" in a sheet's page marks it as cut.
inline constexpr std::size_t kCutRowCount = 4095;

struct QuickLookSheet {
    std::string name;
    std::string html;
    bool isCut = false;
};

json to_json(const QuickLookSheet& sheet);
json to_json(const std::vector<QuickLookSheet>& sheets);

// The value of the first `name="…"` in the text, without entity decoding.
std::optional<std::string> attribute_after(std::string_view text, std::string_view name);

QuickLookSheet sheet_ready_to_show(std::string name, std::string_view html, const std::filesystem::path& bundle);

Result<std::vector<QuickLookSheet>> read_quick_look_sheets(const std::filesystem::path& page);

// The command: makes or reuses the document's preview, then reads its sheets.
Result<std::vector<QuickLookSheet>> preview_document(const document_previews::Tool& tool, const std::string& path);

}  // namespace quarn::quick_look_sheets
