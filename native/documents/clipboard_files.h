#pragma once
// Files copied in a file manager, read for a paste: the clipboard's URI list gives the paths,
// only regular files are offered, each under an id of this listing, and the page takes their
// bytes by id, so it never names a path. The first 50 are listed; the others are counted.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "documents/clipboard.h"

namespace quarn::clipboard {

inline constexpr std::size_t kMaxPastedFiles = 50;
inline constexpr std::uint64_t kMaxPastedFileBytes = 150000000;

struct ClipboardFile {
    std::string id;
    std::string name;
    std::uint64_t size = 0;
};

struct ClipboardFileList {
    std::vector<ClipboardFile> files;
    // Regular files beyond the first 50.
    std::size_t more = 0;
};

void to_json(json& j, const ClipboardFile& file);
void to_json(json& j, const ClipboardFileList& list);

// The local paths of a URI list: "file:" addresses with no host or "localhost", percent-decoded;
// comments, other schemes and malformed lines are left out.
std::vector<std::filesystem::path> paths_of_uri_list(std::string_view text);

// Lists the regular files on the clipboard; this listing replaces the last one. A clipboard
// that holds no files but a picture as image data lists that picture, named "Pasted image"
// with the extension of its type.
Result<ClipboardFileList> read_clipboard_files(ClipboardHost* host);

// Files dragged in from a file manager: the window keeps the URI list of the drag that is
// dropped on it, and the page lists its files once, as a paste lists copied files, and takes
// their bytes by id with `read_clipboard_file`.
void remember_dropped_uri_list(std::string uri_list);
// Whether a URI list names a regular file (a drag of files, not of links).
bool dropped_files_wanted(std::string_view uri_list);
// Lists the regular files of the last drop and forgets that drop.
ClipboardFileList read_dropped_files();

// The bytes of a listed file (copied or dropped), read now; refused above 150,000,000 bytes.
Result<Bytes> read_clipboard_file(const std::string& id);

}  // namespace quarn::clipboard
