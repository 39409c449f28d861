#pragma once
// The folders a page may load files from through the asset protocol: the Quarn folder in
// the home folder and the Quarn folder in the Documents folder. A path is admitted only
// after resolving it (links, "." and ".."), inside a resolved folder, on a component
// boundary.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::asset_scope {

// "$HOME/..." and "$DOCUMENT/..." with the variable replaced; nothing when it is unknown.
std::optional<std::filesystem::path> expand_variable(std::string_view pattern_folder);

// The user's Documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents.
std::optional<std::filesystem::path> documents_folder();

// The resolved folders of the configuration's asset scope that exist now.
std::vector<std::filesystem::path> resolved_roots();

// True when `path` resolves to an existing entry strictly inside the resolved `folder`.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& path);

// The resolved path when it lies inside one of the scope's folders.
std::optional<std::filesystem::path> admit(const std::filesystem::path& path);
// As `admit`, and one of the scope's folders itself (shown in the file manager, never served).
std::optional<std::filesystem::path> admit_folder_or_inside(const std::filesystem::path& path);

// Content type of a file name by its extension, or of its first bytes when the name says
// nothing; "application/octet-stream" when neither does.
std::string content_type(std::string_view name, std::string_view first_bytes = {});

}  // namespace quarn::asset_scope
