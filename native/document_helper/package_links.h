#pragma once
// An Office Open XML package (a .docx, .xlsx or .pptx and their kin) copied with every
// relationship that leads out of it left out: URLs of any scheme (the network, file: paths),
// network paths and part names that climb above the package, so that a converter reading
// the copy fetches nothing and reads nothing beside the document.
#include <filesystem>

namespace quarn::document_helper {

// True for the extensions of Office Open XML packages, in any case.
bool is_office_open_xml(const std::filesystem::path& document);

// Writes the copy; false when the package is no readable zip, a relationships part is no
// well-formed XML or is larger than 16 MiB, or the copy cannot be written.
bool copy_without_outside_links(const std::filesystem::path& document, const std::filesystem::path& copy);

}  // namespace quarn::document_helper
