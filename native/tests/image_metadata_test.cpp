/*
 * Feeds pictures to the metadata extractor and checks the reported size and type, or the exact
 * text of the refusal. Valid pictures are encoded in memory from repeatable noise, and others are
 * put together by hand so that their headers can claim sizes no data backs up. Most tests go
 * through the dispatcher as a raw call with the file limit in a header; those about the pixel cap
 * or memory call the extractor directly. Refusals come in a fixed order that the tests rely on:
 * the limit header, the body's size, the leading bytes, and then decoding.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include "documents/image_metadata.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
namespace im = quarn::image_metadata;

namespace {

// One text covers damaged data, truncated data and pictures over the pixel cap, so a test that
// expects it cannot tell by the text alone which check refused the picture.
const char* kUndecodable = "The image format is unsupported, damaged, or too large to decode.";

// The fixed seed gives the same pixels in every run. Noise hardly compresses, so the files consist
// mostly of pixel data, and cutting one in half or flipping its middle byte hits that data, not a
// header.
std::vector<std::uint8_t> noisy_rgba(int width, int height) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
    return pixels;
}

Bytes png_of(int width, int height) {
    auto pixels = noisy_rgba(width, height);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports how much room is needed; the second writes. A
    // row stride of 0 lets libpng derive it from the width.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    // Cuts the buffer to the number of bytes the second call really wrote.
    out.resize(size);
    return out;
}

// An EXIF block whose orientation tag says "rotate 90 degrees".
std::vector<std::uint8_t> exif_rotated() {
    const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2a, 0, 0, 0, 8,
                                 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    return {std::begin(exif), std::end(exif)};
}

Bytes jpeg_of(int width, int height, bool with_orientation = false, bool progressive = false) {
    auto rgba = noisy_rgba(width, height);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler must be in place before the compressor is created, because creation can
    // already report errors.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates this buffer and may replace it as it grows, so the pointer and size are
    // final only after jpeg_finish_compress().
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // Has to follow jpeg_set_defaults(), which would reset it, and precede jpeg_start_compress(),
    // which fixes the settings.
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (with_orientation) {
        auto exif = exif_rotated();
        // Extra markers belong between jpeg_start_compress() and the first scanline; at another
        // point libjpeg raises an error.
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines() advances next_scanline, which ends the loop. Each row is copied
    // without its alpha byte: at width 40, the pixel at x = 2 in row 1 starts at (40 + 2) × 4 =
    // 168 in the source and at 6 in the row.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(cinfo.next_scanline * width + x) * 4 + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    // The caller owns the memory from jpeg_mem_dest(); destroying the compressor does not free it.
    std::free(buffer);
    jpeg_destroy_compress(&cinfo);
    return out;
}

Bytes webp_of(int width, int height) {
    auto rgba = noisy_rgba(width, height);
    std::uint8_t* output = nullptr;
    // Lossy encoding at quality 80. The stride is four bytes per pixel, and the output must be
    // released with WebPFree() once it has been copied.
    std::size_t size = WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The CRC-32 that PNG puts after each chunk, worked out bit by bit: it starts from all ones and is
// inverted at the end.
std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied only when a one is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Highest byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
void put_be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A PNG whose header announces a huge picture; it has no pixel data at all.
Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    put_be32(chunk, width);
    put_be32(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The length counts only the data, two sizes of four bytes and five single bytes, while the
    // checksum below also covers the four letters of the type.
    put_be32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put_be32(out, crc32_of(chunk.data(), chunk.size()));
    Bytes idat = {'I', 'D', 'A', 'T'};
    // The data chunk is present but has length zero. Its checksum is still correct, so the file is
    // not refused for a bad one.
    put_be32(out, 0);
    out.insert(out.end(), idat.begin(), idat.end());
    put_be32(out, crc32_of(idat.data(), idat.size()));
    return out;
}

// A lossless WebP header of the largest size the format has (16384 × 16384).
Bytes webp_header_only() {
    Bytes out = text("RIFF");
    // Holds the place of the RIFF size, which is filled in at the end when the total is known.
    put_be32(out, 0);
    Bytes tail = text("WEBPVP8L");
    out.insert(out.end(), tail.begin(), tail.end());
    // The chunk length of 5 counts the signature byte 0x2f and the four bytes with the dimensions.
    out.insert(out.end(), {5, 0, 0, 0, 0x2f});
    // The format stores each dimension minus one in 14 bits, so 16383 stands for 16384, the
    // largest value that fits.
    const std::uint32_t bits = 16383u | (16383u << 14);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    // Chunks take up an even number of bytes, so one of length 5 gets a padding byte that its
    // length does not count.
    out.push_back(0);
    // RIFF size little-endian
    const std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    // The RIFF size leaves out the first eight bytes: the file has 26, so 18 is written, lowest
    // byte first.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

// Each call builds its own state and dispatcher, so nothing carries over between cases. Without a
// value the header is left out entirely, which is a different case from a header that is present
// but empty.
dispatcher::Answer extract(const Bytes& body, std::optional<std::string> header) {
    ManagedState state;
    dispatcher::Dispatcher d(nullptr, &state, 1);
    dispatcher::Call c;
    c.name = "extract_image_metadata";
    c.raw = true;
    c.bytes = body;
    if (header) c.headers.emplace(im::kMaxFileBytesHeader, *header);
    return d.call(c);
}

}  // namespace

TEST(ImageMetadata, MeasuresPngJpegAndWebP) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* mime;
        std::uint32_t width, height;
    };
    // Width and height differ in each row, so swapping the two would show.
    const std::vector<Case> cases = {
        {"png", png_of(37, 21), "image/png", 37, 21},
        {"jpeg", jpeg_of(40, 30), "image/jpeg", 40, 30},
        {"progressive jpeg", jpeg_of(33, 17, false, true), "image/jpeg", 33, 17},
        {"webp", webp_of(25, 19), "image/webp", 25, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = extract(c.bytes, "150000000");
        ASSERT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
        // Comparing the whole text also catches a field too many, which separate checks of the
        // four values would miss.
        EXPECT_EQ(answer.value.dump(), json({{"width", c.width},
                                             {"height", c.height},
                                             {"mimeType", c.mime},
                                             {"byteSize", c.bytes.size()}})
                                           .dump());
    }
}

TEST(ImageMetadata, AJsonBodyIsRefused) {
    ManagedState state;
    dispatcher::Dispatcher d(nullptr, &state, 1);
    dispatcher::Call c;
    c.name = "extract_image_metadata";
    // The bytes arrive as a JSON argument and the call is not marked raw, so it is refused before
    // any limit or format is considered.
    c.arguments = {{"bytes", "abc"}};
    EXPECT_EQ(d.call(c).rejection, "Send the image as raw binary data.");
}

struct HeaderCase {
    const char* label;
    std::optional<std::string> header;
    const char* rejection;  // nullptr: the picture is measured
};

class ImageMetadataHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ImageMetadataHeader, FollowsTheLimitRule) {
    // Static, so the picture is encoded once and shared by the rows that run in the same process.
    static const Bytes png = png_of(4, 4);  // well under 2048 bytes, well over 42
    ASSERT_LT(png.size(), 2048u);
    const auto& c = GetParam();
    auto answer = extract(png, c.header);
    if (!c.rejection) {
        EXPECT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
    } else {
        EXPECT_EQ(answer.rejection, c.rejection);
    }
}

const char* kInvalid = "Send a valid file size limit in bytes.";
const char* kTooBig = "The image is empty or exceeds the file size limit.";

// The value is taken strictly: one leading plus is allowed, but spaces, exponents and percent
// codes are not. 2^64 is refused instead of wrapping round to 0. The zeros before 42 are harmless,
// so that row passes the syntax check and fails only because the picture is larger than 42 bytes.
// The literal with the control byte is split so that "48" is not read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImageMetadataHeader,
    testing::Values(HeaderCase{"plus sign", "+2048", nullptr}, HeaderCase{"plain digits", "2048", nullptr},
                    HeaderCase{"leading space", " 2048", kInvalid}, HeaderCase{"trailing space", "2048 ", kInvalid},
                    HeaderCase{"exponent", "2e3", kInvalid}, HeaderCase{"minus", "-2048", kInvalid},
                    HeaderCase{"lone plus", "+", kInvalid}, HeaderCase{"empty", "", kInvalid},
                    HeaderCase{"absent", std::nullopt, kInvalid}, HeaderCase{"tab", "\t2048", kInvalid},
                    HeaderCase{"control byte", "20\x01" "48", kInvalid},
                    HeaderCase{"percent encoded, not decoded", "%32%30%34%38", kInvalid},
                    HeaderCase{"zero", "0", "Send a positive file size limit in bytes."},
                    HeaderCase{"twenty digits over 2^64-1", "18446744073709551616", kInvalid},
                    HeaderCase{"largest 64-bit value", "18446744073709551615", nullptr},
                    HeaderCase{"eighteen zeros then 42", "00000000000000000042", kTooBig}),
    [](const auto& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "plus sign"
        // becomes "plus_sign"; labels must still differ after that. The cast is needed because
        // isalnum() is undefined for negative values.
        for (char ch : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ImageMetadata, APictureOfExactlyTheLimitIsMeasuredAndOneByteOverIsNot) {
    const Bytes png = png_of(9, 9);
    EXPECT_EQ(extract(png, std::to_string(png.size())).form, dispatcher::Answer::Form::Json);
    EXPECT_EQ(extract(png, std::to_string(png.size() - 1)).rejection, kTooBig);
    // An empty body is within any limit, yet it is refused with the same text as an oversized one.
    EXPECT_EQ(extract({}, "10").rejection, kTooBig);
}

TEST(ImageMetadata, AOneByteBodyWithLimitOneIsUnrecognised) {
    // One byte is exactly the limit, so the size check passes and the leading bytes are what
    // fails.
    EXPECT_EQ(extract({0x42}, "1").rejection, "Unrecognized image format.");
}

struct SignatureCase {
    const char* label;
    std::string leading;
    std::optional<im::Format> format;
};

class ImageMetadataSignature : public testing::TestWithParam<SignatureCase> {};

TEST_P(ImageMetadataSignature, RecognisesTheLeadingBytes) {
    const auto& c = GetParam();
    Bytes body(c.leading.begin(), c.leading.end());
    // Filler brings short signatures up to 20 bytes and shows that only the beginning counts.
    // Taking the maximum keeps a longer text from being cut.
    body.resize(std::max<std::size_t>(body.size(), 20), 0x11);
    EXPECT_EQ(im::recognise_format(body), c.format);
    auto answer = extract(body, "1000");
    // A known signature gets past recognition and then fails in decoding, since only filler
    // follows it. The two texts therefore show how far the body got.
    EXPECT_EQ(answer.rejection, c.format ? kUndecodable : "Unrecognized image format.");
}

// The explicit lengths keep zero bytes inside signatures such as those of TIFF and ICO; converting
// a bare literal would stop at the first one. The AVIF literal is split because the "f" after \x1c
// is a hexadecimal digit and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImageMetadataSignature,
    testing::Values(
        SignatureCase{"png", std::string("\x89PNG\r\n\x1a\n", 8), im::Format::Png},
        SignatureCase{"jpeg", "\xff\xd8\xff", im::Format::Jpeg}, SignatureCase{"gif89a", "GIF89a", im::Format::Gif},
        SignatureCase{"gif87a", "GIF87a", im::Format::Gif},
        SignatureCase{"webp with any length bytes", "RIFF\xde\xad\xbe\xefWEBP", im::Format::WebP},
        SignatureCase{"tiff big endian", std::string("MM\0\x2a", 4), im::Format::Tiff},
        SignatureCase{"tiff little endian", std::string("II\x2a\0", 4), im::Format::Tiff},
        SignatureCase{"dds", "DDS ", im::Format::Dds}, SignatureCase{"bmp", "BM", im::Format::Bmp},
        SignatureCase{"ico", std::string("\0\0\1\0", 4), im::Format::Ico},
        SignatureCase{"radiance", "#?RADIANCE", im::Format::Hdr},
        SignatureCase{"avif", std::string("\0\0\0\x1c" "ftypavif", 12), im::Format::Avif},
        SignatureCase{"openexr", "\x76\x2f\x31\x01", im::Format::OpenExr},
        SignatureCase{"qoi", "qoif", im::Format::Qoi}, SignatureCase{"p1", "P1", im::Format::Pnm},
        SignatureCase{"p2", "P2", im::Format::Pnm}, SignatureCase{"p3", "P3", im::Format::Pnm},
        SignatureCase{"p4", "P4", im::Format::Pnm}, SignatureCase{"p5", "P5", im::Format::Pnm},
        SignatureCase{"p6", "P6", im::Format::Pnm}, SignatureCase{"p7", "P7", im::Format::Pnm},
        SignatureCase{"farbfeld", "farbfeld", im::Format::Farbfeld},
        SignatureCase{"plain text", "hello, this is text", std::nullopt},
        SignatureCase{"riff without webp", "RIFF\0\0\0\0WAVE", std::nullopt},
        SignatureCase{"p8 is no anymap", "P8", std::nullopt}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ImageMetadata, ASignatureLongerThanTheBodyDoesNotMatch) {
    // Both GIF signatures begin with these four bytes, but the body ends before either is
    // complete. The next line shows that a body of exactly the signature's length does match.
    EXPECT_EQ(im::recognise_format(text("GIF8")), std::nullopt);
    EXPECT_EQ(im::recognise_format(text("BM")), im::Format::Bmp);
}

TEST(ImageMetadata, AJpegCutShortFailsWhileOrdinaryWarningsDoNot) {
    const Bytes whole = jpeg_of(128, 128);
    // libjpeg itself reports a premature end of data only as a warning and fills in the missing
    // part, so the extractor has to treat this one differently from the harmless warnings below.
    Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    EXPECT_EQ(extract(cut, "150000000").rejection, kUndecodable);

    // Stray bytes before the end marker: libjpeg warns, as it does for many camera files.
    Bytes stray = whole;
    stray.insert(stray.end() - 2, {0x00, 0x01, 0x02});
    auto answer = extract(stray, "150000000");
    ASSERT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
    EXPECT_EQ(answer.value["width"], 128);
}

TEST(ImageMetadata, AJpegWithAnOrientationTagReportsItsStoredSize) {
    // A viewer that obeyed the tag would show this picture as 20 × 48; the stored 48 × 20 is what
    // must be reported.
    auto answer = extract(jpeg_of(48, 20, true), "150000000");
    ASSERT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
    EXPECT_EQ(answer.value["width"], 48);
    EXPECT_EQ(answer.value["height"], 20);
}

TEST(ImageMetadata, DamagedPngAndWebPFail) {
    Bytes png = png_of(32, 32);
    Bytes flipped = png;
    flipped[flipped.size() / 2] ^= 0xff;  // inside the compressed data: the CRC no longer matches
    EXPECT_EQ(extract(flipped, "150000000").rejection, kUndecodable);
    // Unlike the flipped byte, this leaves the remaining bytes intact: the data simply stops
    // before the picture is complete.
    Bytes cut(png.begin(), png.begin() + png.size() / 2);
    EXPECT_EQ(extract(cut, "150000000").rejection, kUndecodable);

    Bytes webp = webp_of(32, 32);
    Bytes webp_cut(webp.begin(), webp.begin() + webp.size() / 2);
    EXPECT_EQ(extract(webp_cut, "150000000").rejection, kUndecodable);
}

// At four bytes per pixel the PNG header claims 40,000,000,000 bytes and the WebP header 1 GiB,
// twice the cap of 512 MiB.
TEST(ImageMetadata, ThePixelCapIsCheckedBeforeDecoding) {
    // Headers announcing pictures far over 512 MiB of pixels, with no pixel data behind them.
    EXPECT_EQ(extract(png_header_only(100000, 100000), "150000000").rejection, kUndecodable);
    EXPECT_EQ(extract(webp_header_only(), "150000000").rejection, kUndecodable);

    // The same cap, made small, refuses real pictures of each format.
    for (const Bytes& bytes : {png_of(64, 64), jpeg_of(64, 64), webp_of(64, 64)}) {
        // 64 × 64 is already 4096 pixels, well over a cap of 1000. The same bytes pass below with
        // the default cap, so the refusal comes from the cap and not from the picture.
        auto small = im::metadata_from_bytes(bytes, 150000000, 1000);
        ASSERT_FALSE(small.ok());
        EXPECT_EQ(small.error(), kUndecodable);
        EXPECT_TRUE(im::metadata_from_bytes(bytes, 150000000).ok());
    }
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
    // The pointer handed to png_set_write_fn() comes back here, so the vector must live until
    // writing has ended.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A flat grey PNG written through the full API, which allows the width libpng's
// simplified writer refuses.
Bytes wide_png(std::uint32_t width) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng limits the width to one million by default, so the limits must be raised before the
    // header is set, or the 1200000 used below would be refused.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_write_fn(png, &out, png_append, nullptr);
    png_set_IHDR(png, info, width, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One byte per pixel at 8-bit grey, and the picture is a single row, so this is all its pixel
    // data.
    std::vector<std::uint8_t> row(width, 128);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageMetadata, APngWiderThanAMillionPixelsIsMeasured) {
    // No separate cap on width: only the decoded pixel data counts.
    const Bytes png = wide_png(1200000);
    auto result = im::metadata_from_bytes(png, 150000000);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->width, 1200000u);
    EXPECT_EQ(result->height, 1u);
}

namespace {

// A PNG of 65 bytes: the header's size, eight bytes of pixel data and the end chunk, each
// with its checksum.
Bytes png_with_tiny_data(std::uint32_t width, std::uint32_t height) {
    // The size adds up as 8 for the signature, then 12 bytes of framing for each chunk plus 13, 8
    // and 0 bytes of data: 8 + 25 + 20 + 12 = 65.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Writes the length of the data, then type and data, then the checksum over those two. With
    // correct checksums, a refusal cannot be blamed on a damaged chunk.
    auto chunk = [&out](const char* type, Bytes data) {
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        put_be32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), body.begin(), body.end());
        put_be32(out, crc32_of(body.data(), body.size()));
    };
    Bytes header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02});
    chunk("IEND", {});
    return out;
}

struct ForgedHeader {
    // Used directly as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
};

class ImageMetadataForgedPng : public ::testing::TestWithParam<ForgedHeader> {};

TEST_P(ImageMetadataForgedPng, IsRefusedWithoutAllocatingForItsClaimedSize) {
    const Bytes png = png_with_tiny_data(GetParam().width, GetParam().height);
    ASSERT_EQ(png.size(), 65u);
    // The result is turned into text inside the measured run, so an unexpected success comes back
    // as "measured" and fails the comparison below.
    auto run = test::run_measuring_memory([&] {
        auto measured = im::metadata_from_bytes(png, 150000000);
        return measured ? std::string("measured") : measured.error();
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.answer, kUndecodable);
    // A negative figure would slip through the upper bound that follows, so it is ruled out first.
    EXPECT_GE(run.peak_growth_kib, 0);
    // The bound is 16 MiB, far below what even the smallest claimed picture here would need.
    EXPECT_LT(run.peak_growth_kib, 16 * 1024) << "KiB of peak growth";
}

// The row under the cap matters most: 100000000 × 4 is 400,000,000 bytes, below 512 MiB, so the
// cap does not refuse it and memory must stay low by other means. For the widest and tallest rows,
// 0x7fffffff × 4 is 8,589,934,588, which does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Headers, ImageMetadataForgedPng,
    ::testing::Values(ForgedHeader{"widest", 0x7fffffff, 1}, ForgedHeader{"half_a_billion_wide", 500000000, 1},
                      ForgedHeader{"under_the_cap", 100000000, 1}, ForgedHeader{"square", 100000, 100000},
                      ForgedHeader{"tallest", 1, 0x7fffffff}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
