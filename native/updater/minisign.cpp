/*
 * Reads minisign public keys and signatures and checks a file held in memory against them with
 * OpenSSL. Both readers reduce their input to lines, decode the Base64 ones and cut the bytes into
 * fixed fields. verify then checks two signatures, one over the file and one that ties the comment
 * to the first, and returns the comment only when both hold. signed_version picks the version out
 * of such a comment but checks nothing itself, so verify has to come first.
 */
#include "updater/minisign.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

namespace quarn::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
const std::string kBadKey = "The update signing key isn't a minisign public key.";
const std::string kBadSignature = "The update's signature isn't a minisign signature.";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; blank lines
// at the end are dropped, but one in the middle still counts and upsets the callers' line counts.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!out.empty() && trim(out.back()).empty()) out.pop_back();
    return out;
}

// The file text itself, or the file text once decoded from Base64.
std::string file_text(std::string_view text) {
    text = trim(text);
    if (text.starts_with(kUntrusted)) return std::string(text);
    auto decoded = base64_decode(text);
    if (decoded && !decoded->empty()) {
        std::string inner(decoded->begin(), decoded->end());
        if (trim(inner).starts_with(kUntrusted)) return inner;
    }
    // Neither form was recognised, so the text goes back as it is. This is how a bare key line
    // without a comment reaches read_public_key.
    return std::string(text);
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// `sig` must point to 64 bytes, as no length is passed for it. A key that can't be loaded and an
// OpenSSL failure give false, just like a mismatch.
bool ed25519_verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* sig, const std::uint8_t* msg,
                    std::size_t size) {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null, and OpenSSL offers it only as a single
    // call over the whole message.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), sig, 64, msg, size) == 1;
}

// On false the contents of `out` must not be used.
bool blake2b512(const std::vector<std::uint8_t>& data, std::array<std::uint8_t, 64>& out) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    unsigned int length = 0;
    return ctx && EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) == 1 &&
           EVP_DigestUpdate(ctx.get(), data.data(), data.size()) == 1 &&
           EVP_DigestFinal_ex(ctx.get(), out.data(), &length) == 1 && length == 64;
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    text = trim(text);
    if (text.size() % 4 != 0) return error("Not Base64.");
    std::vector<std::uint8_t> out((text.size() / 4) * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return error("Not Base64.");
    // EVP_DecodeBlock counts padding as zero bytes. A 74-byte signature is 100 characters with one
    // '=': n is 75, and taking off the pad gives 74. Without this the exact size tests in the
    // readers would fail.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    // Four characters for every started group of three bytes, plus one for the NUL that OpenSSL
    // appends. Five bytes need 9, and the resize to n leaves 8.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Result<PublicKey> read_public_key(std::string_view text) {
    // `lines` holds views into this string, so it has to stay alive until the fields are copied.
    std::string file = file_text(text);
    auto lines = lines_of(file);
    std::string_view line;
    if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) line = lines[1];
    else if (lines.size() == 1) line = lines[0];
    else return error(kBadKey);
    auto bytes = base64_decode(line);
    // The 42 bytes are a two-byte algorithm mark, an 8-byte key id and the 32-byte key.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return error(kBadKey);
    PublicKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

Result<Signature> read_signature(std::string_view text) {
    std::string file = file_text(text);
    auto lines = lines_of(file);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return error(kBadSignature);
    auto sig = base64_decode(lines[1]);
    auto global = base64_decode(lines[3]);
    // The first blob is a two-byte mark, an 8-byte key id and a 64-byte signature, 74 in all; the
    // second is a bare signature.
    if (!sig || sig->size() != 74 || !global || global->size() != 64) return error(kBadSignature);
    Signature out;
    // The marks differ only in case: "ED" means the signature covers the file's BLAKE2b-512 hash,
    // "Ed" that it covers the file itself.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'D') out.prehashed = true;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'd') out.prehashed = false;
    else return error(kBadSignature);
    std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, out.signature.begin());
    // Kept exactly as it follows the prefix, without trimming, because verify rebuilds the signed
    // bytes from it.
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::copy_n(global->begin(), 64, out.global_signature.begin());
    return out;
}

Result<std::string> verify(const PublicKey& key, const Signature& signature, const std::vector<std::uint8_t>& file) {
    // The id only tells which key was meant, so a match proves nothing yet; a difference gets its
    // own message before any hashing.
    if (key.key_id != signature.key_id) return error("The update was signed with another key.");
    bool valid = false;
    if (signature.prehashed) {
        std::array<std::uint8_t, 64> digest{};
        if (!blake2b512(file, digest)) return error("The update's archive couldn't be hashed.");
        valid = ed25519_verify(key.key, signature.signature.data(), digest.data(), digest.size());
    } else {
        valid = ed25519_verify(key.key, signature.signature.data(), file.data(), file.size());
    }
    if (!valid) return error("The update's signature doesn't match its archive.");
    // The second signature covers the 64 bytes of the first followed by the comment, so a comment
    // can't be moved over from another signature.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verify(key.key, signature.global_signature.data(), global.data(), global.size()))
        return error("The update's trusted comment was changed after signing.");
    return signature.trusted_comment;
}

// Fields are separated by tabs and the first match wins: "file:q.tar\tversion:1.2.3" gives
// "1.2.3". A comment without the field gives an empty string.
std::string signed_version(std::string_view comment) {
    while (!comment.empty()) {
        auto end = comment.find('\t');
        std::string_view field = trim(comment.substr(0, end));
        if (field.starts_with("version:")) return std::string(trim(field.substr(8)));
        if (end == std::string_view::npos) break;
        comment.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace quarn::minisign
