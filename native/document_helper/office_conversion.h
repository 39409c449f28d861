#pragma once
// Office documents converted by LibreOffice without a display, with a profile of its own
// made for this run inside the helper's private work folder (macros off, links never
// updated, linked pictures never loaded), without the network where the system allows,
// and for Office Open XML from a copy whose relationships lead nowhere outside it.
#include <filesystem>
#include <optional>
#include <string>

namespace quarn::document_helper {

// Converts the document to `format` ("pdf", "fods") in `work`; gives the converted file.
std::optional<std::filesystem::path> convert_with_office(const std::filesystem::path& document,
                                                         const std::string& format,
                                                         const std::filesystem::path& work);

}  // namespace quarn::document_helper
