// Minisign key and signature files. Oracle: a key or signature is refused with its reader's
// sentence, or read into fields that, written out again, read back the same; no signature
// read from the input verifies against a key it was not made with; Base64 written from the
// input's bytes reads back as those bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "updater/minisign.h"

using namespace quarn;

namespace {

template <std::size_t N>
std::string encoded(std::string_view prefix, const minisign::KeyId& id, const std::array<std::uint8_t, N>& body) {
    std::vector<std::uint8_t> bytes(prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), id.begin(), id.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return minisign::base64_encode(bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto key = minisign::read_public_key(text);
    if (!key) {
        FUZZ_CHECK(key.error() == "The update signing key isn't a minisign public key.");
    } else {
        auto again = minisign::read_public_key(encoded("Ed", key->key_id, key->key));
        FUZZ_CHECK(again.ok() && again->key_id == key->key_id && again->key == key->key);
    }

    auto signature = minisign::read_signature(text);
    if (!signature) {
        FUZZ_CHECK(signature.error() == "The update's signature isn't a minisign signature.");
    } else {
        FUZZ_CHECK(signature->trusted_comment.find('\n') == std::string::npos);
        // The reader drops one carriage return before each line feed: the comment line gets one.
        const std::string file = "untrusted comment: again\n" +
                                 encoded(signature->prehashed ? "ED" : "Ed", signature->key_id, signature->signature) +
                                 "\ntrusted comment: " + signature->trusted_comment + "\r\n" +
                                 minisign::base64_encode(signature->global_signature.data(), 64) + "\n";
        auto again = minisign::read_signature(file);
        FUZZ_CHECK(again.ok());
        FUZZ_CHECK(again->prehashed == signature->prehashed && again->key_id == signature->key_id &&
                   again->signature == signature->signature && again->trusted_comment == signature->trusted_comment &&
                   again->global_signature == signature->global_signature);
        // A key with the signature's id but whose secret half nobody holds.
        minisign::PublicKey stranger;
        stranger.key_id = signature->key_id;
        for (std::size_t i = 0; i < stranger.key.size(); ++i) stranger.key[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::vector<std::uint8_t> file_bytes(data, data + size);
        FUZZ_CHECK(!minisign::verify(stranger, *signature, file_bytes).ok());
        (void)minisign::signed_version(signature->trusted_comment);
    }

    auto decoded = minisign::base64_decode(minisign::base64_encode(data, size));
    FUZZ_CHECK(decoded.ok() && *decoded == std::vector<std::uint8_t>(data, data + size));
    (void)minisign::base64_decode(text);
    return 0;
}
