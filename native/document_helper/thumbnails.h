#pragma once
// Thumbnails as PNG files, longest side at most `size` pixels: the first page of a PDF
// drawn by poppler, and a CSV or TSV drawn as a grid of its first cells.
#include <filesystem>

namespace quarn::document_helper {

bool draw_pdf_thumbnail(const std::filesystem::path& pdf, int size, const std::filesystem::path& png);
bool draw_table_thumbnail(const std::filesystem::path& table, int size, const std::filesystem::path& png);

}  // namespace quarn::document_helper
