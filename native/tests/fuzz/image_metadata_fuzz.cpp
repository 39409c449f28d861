// Picture measuring. Oracle: a refusal with one of the command's sentences, or a picture of
// a decodable format with both sides above zero, its pixels within the cap, and the byte
// size as sent.
#include <cstdint>
#include <span>
#include <string>

#include "documents/image_metadata.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;

namespace {

// Small enough that a forged header cannot make the sanitizers' allocator give up.
constexpr std::uint64_t kPixelCap = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    auto measured = image_metadata::metadata_from_bytes(bytes, 1u << 24, kPixelCap);
    if (!measured) {
        const std::string& e = measured.error();
        FUZZ_CHECK(e == "Unrecognized image format." ||
                   e == "The image format is unsupported, damaged, or too large to decode." ||
                   e == "The image is empty or exceeds the file size limit.");
        return 0;
    }
    FUZZ_CHECK(measured->width > 0 && measured->height > 0);
    FUZZ_CHECK(std::uint64_t{measured->width} * measured->height <= kPixelCap);
    FUZZ_CHECK(measured->byteSize == size);
    FUZZ_CHECK(measured->mimeType == "image/png" || measured->mimeType == "image/jpeg" ||
               measured->mimeType == "image/webp");
    auto format = image_metadata::recognise_format(bytes);
    FUZZ_CHECK(format.has_value());
    return 0;
}
