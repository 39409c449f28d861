#pragma once
// The sheets of a flat OpenDocument spreadsheet (the converter's "fods" output): each
// table's name and its cells' displayed texts, within the bundle's limits.
#include <filesystem>
#include <optional>
#include <vector>

#include "documents/sheet_bundle.h"

namespace quarn::document_helper {

std::optional<std::vector<sheet_bundle::Sheet>> read_flat_sheets(const std::filesystem::path& fods);

}  // namespace quarn::document_helper
