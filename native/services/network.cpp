#include "services/network.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace quarn::network {

namespace {

constexpr long kTimeLimitMs = 3000;

// What the probe learns from the response head.
struct Head {
    long status = 0;
    bool complete = false;  // the final status line and its headers have all arrived
};

// Called once per header line. Interim 1xx heads are skipped; at the end of the final
// head the transfer is stopped, so the body is never waited for.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* head = static_cast<Head*>(user);
    const size_t length = size * count;
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
        head->status = space ? std::strtol(space + 1, nullptr, 10) : 0;
        return length;
    }
    const bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (blank && head->status >= 200) {
        head->complete = true;
        return 0;  // stop here
    }
    return length;
}

size_t drop_body(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::string probe_url() {
    const char* configured = std::getenv("QUARN_PROBE_URL");
    return configured && *configured ? configured : kDefaultProbeUrl;
}

bool has_internet_connection() {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* client = curl_easy_init();
    if (!client) return false;
    const std::string url = probe_url();
    Head head;
    curl_easy_setopt(client, CURLOPT_URL, url.c_str());
    curl_easy_setopt(client, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(client, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(client, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(client, CURLOPT_TIMEOUT_MS, kTimeLimitMs);
    curl_easy_setopt(client, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(client, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(client, CURLOPT_HEADERDATA, &head);
    curl_easy_setopt(client, CURLOPT_WRITEFUNCTION, drop_body);
    curl_easy_perform(client);  // ends early on purpose once the head is complete
    curl_easy_cleanup(client);
    return head.complete && head.status >= 200 && head.status <= 299;
}

}  // namespace quarn::network
