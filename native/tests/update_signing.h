#pragma once
// Test-side minisign signing with keys made by the test (OpenSSL Ed25519), release archives
// written with libarchive, and a loopback https server with its own test CA.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarn::test {

class SigningKey {
public:
    SigningKey();  // a fresh key pair and key id
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The public key file ("untrusted comment: …" and the key line).
    std::string public_key_file() const;

    // A signature file over `data`: "ED" (BLAKE2b-512 prehash) or legacy "Ed".
    std::string sign(const std::vector<std::uint8_t>& data, const std::string& trusted_comment,
                     bool prehashed = true, const std::string& untrusted_comment = "signature from quarn test key") const;

    // The secret key as PEM, for tools that sign with OpenSSL.
    void write_secret_pem(const std::filesystem::path& path) const;

    std::array<std::uint8_t, 8> key_id{};

private:
    std::array<std::uint8_t, 64> raw_sign(const std::vector<std::uint8_t>& message) const;
    void* pkey_ = nullptr;
    std::array<std::uint8_t, 32> public_{};
};

std::string base64(const std::string& text);

struct ArchiveEntry {
    enum class Type { file, folder, symlink, hardlink } type = Type::file;
    std::string name;
    std::string content;  // the file's bytes, or the link's target
    int mode = 0644;
};

// A gzip-compressed tar of the entries, as given (names are not checked).
std::vector<std::uint8_t> tar_gz(const std::vector<ArchiveEntry>& entries);

// A test CA and a certificate for 127.0.0.1 signed by it, in `folder`.
struct TestCertificates {
    std::filesystem::path ca;
    std::filesystem::path certificate;
    std::filesystem::path key;
};
TestCertificates make_test_certificates(const std::filesystem::path& folder);

// An https server on 127.0.0.1 serving fixed bodies by path; every other path is 404.
class LoopbackHttpsServer {
public:
    explicit LoopbackHttpsServer(const TestCertificates& certs);
    ~LoopbackHttpsServer();
    void serve(const std::string& path, std::string body);
    std::string url(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarn::test
