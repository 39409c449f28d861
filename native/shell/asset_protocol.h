#pragma once
// The asset scheme: asset://localhost/<encodeURIComponent(absolute path)> serves an item
// file when its resolved path lies inside the resolved library folders; Range -> 206.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::asset_protocol {

struct Plan {
    int status = 200;                   // 200, 206, 403, 404 or 416
    std::filesystem::path file;         // resolved, for 200 and 206
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t total = 0;
    std::string content_type;
    std::string message;                // for refusals
};

// The longest answer to an open-ended range ("bytes=N-"): media elements ask again.
inline constexpr std::uint64_t kOpenRangeChunk = 8ull << 20;

// `uri_path` is the request's path ("/%2Fhome%2F..."); `range` the Range header.
Plan plan(std::string_view uri_path, std::optional<std::string_view> range);

// The planned bytes of a 200 or 206 plan, at most `limit` of them. The file is opened
// without waiting and must still be a regular file; nothing when it can't be read.
std::optional<std::string> read_planned(const Plan& plan, std::uint64_t limit);

struct ByteRange {
    std::uint64_t first = 0, last = 0;
};
// The one range of "bytes=a-b", "bytes=a-" or "bytes=-n" within a file of `total` bytes;
// nothing when it cannot be satisfied. Open ends are cut to `open_chunk` bytes.
std::optional<ByteRange> parse_range(std::string_view header, std::uint64_t total,
                                     std::uint64_t open_chunk = kOpenRangeChunk);

}  // namespace quarn::asset_protocol
