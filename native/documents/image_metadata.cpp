/*
 * Measures an encoded picture by decoding it completely, so a damaged or truncated file is refused
 * rather than reported with the size its header claims. metadata_from_bytes checks the byte count,
 * picks a format from the leading bytes and hands the data to one of three decoders, which differ
 * in library but share a contract: fill a Size and return true only after a whole decode. Each
 * compares the decoded size with the pixel cap before allocating pixel memory. The libpng and
 * libjpeg decoders leave errors through longjmp, so their cleanup sits in the setjmp branch. The
 * pixels are thrown away; only the dimensions, MIME type and encoded length are kept.
 */
#include "documents/image_metadata.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <webp/decode.h>

namespace quarn::image_metadata {

namespace {

constexpr const char* kUnrecognised = "Unrecognized image format.";
constexpr const char* kUndecodable = "The image format is unsupported, damaged, or too large to decode.";

struct Signature {
    // The table entries need the sv suffix: built from a plain C string, "MM\x00\x2a" would end at
    // its zero byte and match anything that starts with "MM".
    std::string_view bytes;  // '?' bytes at positions listed in `any` are not compared
    // 0xF0 sets bits 4 to 7, which skips the four length bytes between "RIFF" and "WEBP". With 32
    // bits, a signature can be at most 32 bytes long.
    std::uint32_t any_mask;  // bit i set: byte i is not compared
    Format format;
};

using namespace std::string_view_literals;

// The first match wins. The array size must equal the number of entries: a spare slot would have
// empty bytes, which match every input and answer Png.
const std::array<Signature, 22> kSignatures{{
    {"\x89PNG\r\n\x1a\n"sv, 0, Format::Png},
    {"\xff\xd8\xff"sv, 0, Format::Jpeg},
    {"GIF89a"sv, 0, Format::Gif},
    {"GIF87a"sv, 0, Format::Gif},
    {"RIFF????WEBP"sv, 0xF0, Format::WebP},
    {"MM\x00\x2a"sv, 0, Format::Tiff},
    {"II\x2a\x00"sv, 0, Format::Tiff},
    {"DDS "sv, 0, Format::Dds},
    {"BM"sv, 0, Format::Bmp},
    {"\x00\x00\x01\x00"sv, 0, Format::Ico},
    {"#?RADIANCE"sv, 0, Format::Hdr},
    {"\x00\x00??ftypavif"sv, 0x0C, Format::Avif},
    {"\x76\x2f\x31\x01"sv, 0, Format::OpenExr},
    {"qoif"sv, 0, Format::Qoi},
    {"P1"sv, 0, Format::Pnm},
    {"P2"sv, 0, Format::Pnm},
    {"P3"sv, 0, Format::Pnm},
    {"P4"sv, 0, Format::Pnm},
    {"P5"sv, 0, Format::Pnm},
    {"P6"sv, 0, Format::Pnm},
    {"P7"sv, 0, Format::Pnm},
    {"farbfeld"sv, 0, Format::Farbfeld},
}};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The decoders below keep only plain values and malloc'd buffers in the frames that a
// longjmp may leave: nothing there has a destructor.

// ---- PNG ----

struct PngSource {
    // Borrowed from the caller; `at` never passes `size`, so the subtraction in png_read_memory
    // cannot wrap.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

// libpng requires its error function not to return; this one jumps to the setjmp in decode_png
// without printing anything.
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t length) {
    // A short read is an error, not a partial copy, so a file that ends inside a chunk fails the
    // decode.
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->size - src->at < length) png_error(png, "short read");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

bool decode_png(const std::uint8_t* data, std::size_t size, std::uint64_t cap, Size* out) {
    PngSource src{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Volatile because it is assigned after setjmp: without that its value would be indeterminate
    // after the jump, and free could get a stale pointer.
    png_bytep volatile row = nullptr;
    // Every png_error below lands here, including the ones this function raises itself. While row
    // is still null, free does nothing.
    if (setjmp(png_jmpbuf(png))) {
        std::free(row);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // No separate cap on width or height: the pixel cap below is the only limit.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_read_fn(png, &src, png_read_memory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Refused by the header's size before libpng allocates its row buffers (no transform
    // is set, so a decoded row is as long as the header says).
    const std::uint64_t row_bytes = png_get_rowbytes(png, info);
    // Dividing the cap avoids overflow in row_bytes * height. With the default cap, a 10000 x
    // 10000 RGBA picture at 8 bits has rows of 40000 bytes against 536870912 / 10000 = 53687 and
    // passes; at 20000 x 10000 the rows are 80000 bytes and it is refused.
    if (row_bytes == 0 || height == 0 || row_bytes > cap / height) png_error(png, "over the pixel cap");
    // Deflate packs at most 1032 bytes into one: a file too short to hold every row (and
    // its filter byte) cannot be whole, whatever its header claims.
    if ((row_bytes + 1) * height / 1032 > size) png_error(png, "shorter than its rows");
    // Gives 7 for an interlaced picture and 1 otherwise. It has to come before
    // png_read_update_info, and each pass must then go over all rows.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "rows of another size");
    row = static_cast<png_bytep>(std::malloc(row_bytes));
    if (!row) png_error(png, "out of memory");
    // The same buffer takes each row in turn; decoding matters only because damaged data raises an
    // error.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    // Reads on to the end chunk, so a file cut off after its pixels fails too. It can still jump,
    // so row is freed only afterwards.
    png_read_end(png, nullptr);
    std::free(row);
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = width;
    out->height = height;
    return true;
}

// ---- JPEG ----

struct JpegError {
    // Must stay the first member: libjpeg knows only a pointer to base, and the callbacks cast it
    // back to JpegError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool cut_short;
};

void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// Warnings are ordinary in camera files; only data that ends too soon fails.
void jpeg_message(j_common_ptr cinfo, int level) {
    // Negative levels are warnings. When the data runs out, libjpeg's memory source only warns and
    // supplies an end marker, so without this flag a truncated picture would decode as if whole.
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && err->base.msg_code == JWRN_JPEG_EOF) err->cut_short = true;
}

bool decode_jpeg(const std::uint8_t* data, std::size_t size, std::uint64_t cap, Size* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Creating the decompressor can itself fail and jump; with a zeroed struct,
    // jpeg_destroy_decompress finds no memory manager and has nothing to release.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpeg_fail;
    err.base.emit_message = jpeg_message;
    err.base.output_message = [](j_common_ptr) {};
    err.cut_short = false;
    JSAMPLE* volatile row = nullptr;
    // Set before jpeg_create_decompress, since any libjpeg call from there on may end in
    // jpeg_fail.
    if (setjmp(err.jump)) {
        std::free(row);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The library's own working memory stays under the same cap.
    cinfo.mem->max_memory_to_use = static_cast<long>(cap);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Fills in the output size from the header alone, so the cap is checked before
    // jpeg_start_decompress allocates its working buffers.
    jpeg_calc_output_dimensions(&cinfo);
    const std::uint64_t row_bytes =
        static_cast<std::uint64_t>(cinfo.output_width) * static_cast<std::uint64_t>(cinfo.output_components);
    if (row_bytes == 0 || cinfo.output_height == 0 || row_bytes > cap / cinfo.output_height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    row = static_cast<JSAMPLE*>(std::malloc(row_bytes));
    if (!row) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height && !err.cut_short) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    // Finishing with scanlines still unread is an error in libjpeg, so a decode that stopped early
    // goes straight to the destroy call.
    if (!err.cut_short) jpeg_finish_decompress(&cinfo);
    // Taken after the finish call, which reads on to the end marker and may set the flag itself.
    const bool ok = !err.cut_short;
    out->width = cinfo.image_width;
    out->height = cinfo.image_height;
    std::free(row);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// ---- WebP ----

bool decode_webp(const std::uint8_t* data, std::size_t size, std::uint64_t cap, Size* out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
    if (features.width <= 0 || features.height <= 0) return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
    // Four bytes a pixel, so the default cap allows 134217728 pixels: 16000 x 9000 is refused,
    // 16000 x 8000 passes.
    if (pixels > cap / 4) return false;  // decoded as RGBA
    int width = 0;
    int height = 0;
    std::uint8_t* pixels_out = WebPDecodeRGBA(data, size, &width, &height);
    if (!pixels_out) return false;
    WebPFree(pixels_out);
    out->width = static_cast<std::uint32_t>(width);
    out->height = static_cast<std::uint32_t>(height);
    return true;
}

}  // namespace

std::optional<Format> recognise_format(std::span<const std::uint8_t> bytes) {
    // The longest signatures have 12 bytes, so 16 is enough. One longer than 16 would never match,
    // because entries longer than the head are skipped.
    const std::size_t head = std::min<std::size_t>(bytes.size(), 16);
    for (const auto& sig : kSignatures) {
        if (sig.bytes.size() > head) continue;
        bool match = true;
        for (std::size_t i = 0; i < sig.bytes.size() && match; ++i) {
            if (sig.any_mask & (1u << i)) continue;
            match = bytes[i] == static_cast<std::uint8_t>(sig.bytes[i]);
        }
        if (match) return sig.format;
    }
    return std::nullopt;
}

Result<std::uint64_t> read_size_limit(const Headers& headers) {
    const Error invalid = error("Send a valid file size limit in bytes.");
    auto found = headers.find(kMaxFileBytesHeader);
    if (found == headers.end()) return invalid;
    std::string_view text = found->second;
    for (unsigned char c : text)
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return invalid;
    // One sign at most: "+5" gives 5, while "+" alone and "++5" are invalid.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return invalid;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return invalid;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a digit 5 still fits,
        // giving the largest 64-bit value, while a digit 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return invalid;
        value = value * 10 + digit;
    }
    return value;
}

Status validate_size(std::uint64_t size, std::uint64_t limit) {
    // Checked first, so a zero limit is reported as a bad limit and not as an oversized picture. A
    // size equal to the limit is accepted.
    if (limit == 0) return error("Send a positive file size limit in bytes.");
    if (size == 0 || size > limit) return error("The image is empty or exceeds the file size limit.");
    return {};
}

Result<ImageMetadata> metadata_from_bytes(std::span<const std::uint8_t> bytes, std::uint64_t limit,
                                          std::uint64_t pixel_cap) {
    if (auto valid = validate_size(bytes.size(), limit); !valid) return error(valid.error());
    auto format = recognise_format(bytes);
    if (!format) return error(kUnrecognised);
    Size size;
    bool decoded = false;
    std::string mime;
    switch (*format) {
    case Format::Png:
        decoded = decode_png(bytes.data(), bytes.size(), pixel_cap, &size);
        mime = "image/png";
        break;
    case Format::Jpeg:
        decoded = decode_jpeg(bytes.data(), bytes.size(), pixel_cap, &size);
        mime = "image/jpeg";
        break;
    case Format::WebP:
        decoded = decode_webp(bytes.data(), bytes.size(), pixel_cap, &size);
        mime = "image/webp";
        break;
    // Formats that are recognised but have no decoder here, such as GIF, end as undecodable rather
    // than unrecognised.
    default:
        break;
    }
    // Must come before size is used: decode_jpeg fills in the dimensions even when it returns
    // false.
    if (!decoded) return error(kUndecodable);
    return ImageMetadata{size.width, size.height, std::move(mime), bytes.size()};
}

json to_json(const ImageMetadata& m) {
    json out = json::object();
    out["width"] = m.width;
    out["height"] = m.height;
    out["mimeType"] = m.mimeType;
    out["byteSize"] = m.byteSize;
    return out;
}

}  // namespace quarn::image_metadata
