// The native-messaging host over a whole standard input. Oracle: the output is a run of
// complete frames, each one JSON object holding "ok". Every input may write an inbox entry
// and the heartbeat; the process's temporary HOME is cleared after each.
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "browser_bridge/native_messaging_host.h"
#include "core/descriptor_io.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::home();
    int in = ::memfd_create("host-input", MFD_CLOEXEC);
    int out = ::memfd_create("host-output", MFD_CLOEXEC);
    FUZZ_CHECK(in >= 0 && out >= 0);
    FUZZ_CHECK(write_all(in, data, size));
    ::lseek(in, 0, SEEK_SET);

    (void)native_messaging_host::run_native_messaging_host(in, out);

    std::string output;
    ::lseek(out, 0, SEEK_SET);
    FUZZ_CHECK(read_all(out, output));
    ::close(in);
    ::close(out);

    std::size_t at = 0;
    while (at < output.size()) {
        FUZZ_CHECK(output.size() - at >= 4);
        auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(output[at + k])); };
        std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        FUZZ_CHECK(output.size() - at - 4 >= length);
        auto reply = nlohmann::json::parse(output.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                           output.begin() + static_cast<std::ptrdiff_t>(at + 4 + length), nullptr, false);
        FUZZ_CHECK(reply.is_object());
        FUZZ_CHECK(reply.contains("ok") && reply["ok"].is_boolean());
        at += 4 + length;
    }
    fuzz::home().clear();
    return 0;
}
