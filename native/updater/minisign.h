#pragma once
// Minisign signatures checked with OpenSSL's Ed25519: public key files, signature files
// (the prehashed "ED" form over BLAKE2b-512 and the legacy "Ed" form over the whole file),
// the key id, and the global signature over the trusted comment.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quarn::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = true;  // "ED": the signed message is the file's BLAKE2b-512 digest
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// A public key file's text ("untrusted comment: …" then the key line), or that text in
// Base64 as the configuration keeps it, or the key line alone.
Result<PublicKey> read_public_key(std::string_view text);

// A signature file's text, or that text in Base64 as a release manifest carries it.
Result<Signature> read_signature(std::string_view text);

// Checks the key id, the file's signature and the global signature; gives the trusted
// comment once all three hold.
Result<std::string> verify(const PublicKey& key, const Signature& signature, const std::vector<std::uint8_t>& file);

// The version a trusted comment names: its tab-separated "version:" field; empty for none.
std::string signed_version(std::string_view trusted_comment);

// Standard Base64, padding required; nothing for text that is not Base64.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);
std::string base64_encode(const std::uint8_t* data, std::size_t size);

}  // namespace quarn::minisign
