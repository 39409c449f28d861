#pragma once
// Measures a picture sent by the page: the format from its leading bytes, then a full
// decode (PNG, JPEG, WebP) under a cap on the decoded pixel data.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/headers.h"
#include "core/json.h"
#include "core/result.h"

namespace quarn::image_metadata {

struct ImageMetadata {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string mimeType;
    std::uint64_t byteSize = 0;
};

inline constexpr std::uint64_t kDecodedPixelCap = 536870912;  // 512 MiB
inline constexpr const char* kMaxFileBytesHeader = "x-quarn-max-file-bytes";

enum class Format {
    Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, OpenExr, Qoi, Pnm, Farbfeld
};

// The format named by the first matching signature of the leading bytes; none when no
// signature matches.
std::optional<Format> recognise_format(std::span<const std::uint8_t> bytes);

// The limit header as sent (never percent-decoded): an optional "+", then decimal digits
// fitting in 64 bits.
Result<std::uint64_t> read_size_limit(const Headers& headers);

Status validate_size(std::uint64_t size, std::uint64_t limit);

// Recognises, decodes in full and measures. Plain function: the fuzz target calls it.
Result<ImageMetadata> metadata_from_bytes(std::span<const std::uint8_t> bytes, std::uint64_t limit,
                                          std::uint64_t pixel_cap = kDecodedPixelCap);

json to_json(const ImageMetadata& metadata);

}  // namespace quarn::image_metadata
