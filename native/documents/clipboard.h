#pragma once
// Pictures and library files put on the system clipboard. The rules (what is offered, the
// private copy folder) are plain C++; the clipboard itself is a ClipboardHost, which the
// GTK shell provides (clipboard_gtk.cpp). The data is always ready before the host is
// asked to replace the clipboard, so a failed copy leaves the user's clipboard as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace quarn::clipboard {

using Bytes = std::vector<std::uint8_t>;

enum class ClipboardFileKind { image, file };

// A picture held on the clipboard as image data (a screenshot, a browser's "Copy image").
struct ClipboardPicture {
    std::string type;  // the media type it was offered under, such as "image/png"
    Bytes bytes;
};

std::optional<ClipboardFileKind> read_kind(const std::string& wire);

class ClipboardHost {
public:
    virtual ~ClipboardHost() = default;
    // Decodes a PNG, JPEG or WebP picture and encodes it as PNG; the error is one of
    // "Could not read the saved image." and "Could not prepare the saved image for copying.".
    virtual Result<Bytes> encode_png(const Bytes& picture) = 0;
    // Replace the clipboard's contents. Callable from any thread.
    virtual Status write_png(Bytes png) = 0;
    virtual Status write_file(const std::filesystem::path& path) = 0;
    // The clipboard's "text/uri-list" as offered, empty when it holds none.
    virtual Result<std::string> read_uri_list() { return std::string(); }
    // The first picture the clipboard offers as image data, none when it offers none.
    virtual Result<std::optional<ClipboardPicture>> read_picture() { return std::optional<ClipboardPicture>(); }
};

// The host of the running shell; none in the test host.
void install_host(ClipboardHost* host);
ClipboardHost* installed_host();

inline constexpr std::uint64_t kDecodedPixelCap = 536870912;  // 512 MiB of decoded pixels

// True when the leading bytes are those of a PNG, JPEG or WebP file.
bool is_copyable_picture(std::span<const std::uint8_t> bytes);

// "file://" and the path, percent-encoded outside the unreserved characters and "/".
std::string file_uri(const std::filesystem::path& path);

// The folder holding copies offered under a name: "copied-files" in the application's
// cache folder, private to the user (0700). Refused when it exists and is a link, not a
// folder, or not ours.
Result<std::filesystem::path> copy_folder();

// The item folder's name: the last component of the folder two levels above the file.
std::optional<std::string> item_folder_name(const std::filesystem::path& file);

Status copy_picture_to_clipboard(ClipboardHost* host, Bytes png);
Status copy_file_to_pasteboard(ClipboardHost* host, const std::filesystem::path& file, ClipboardFileKind kind,
                               const std::optional<std::string>& file_name);

}  // namespace quarn::clipboard
