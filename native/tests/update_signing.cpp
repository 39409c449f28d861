/*
 * Makes what the updater tests need to play the part of a release server: signing keys, signature
 * files in minisign's format, gzip-compressed tar archives, test certificates and an https server
 * on the loopback address. A test makes the certificates first, starts the server with them, and
 * then asks it for urls, since its port is known only once it is bound. Bodies given to the server
 * are shared with the threads that answer requests, so a mutex guards them. Failures in making a
 * key, a signature or the certificates are thrown as exceptions.
 */
#include "tests/update_signing.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <thread>

#include "updater/minisign.h"

namespace quarn::test {

namespace {

std::string b64(const std::vector<std::uint8_t>& bytes) { return minisign::base64_encode(bytes.data(), bytes.size()); }

// Writes the id as one little-endian number in hex, so the last byte comes first: the bytes 01 02
// 03 04 05 06 07 08 give 0807060504030201.
std::string hex_id(const std::array<std::uint8_t, 8>& id) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 7; i >= 0; --i) {
        s += digits[id[i] >> 4];
        s += digits[id[i] & 15];
    }
    return s;
}

}  // namespace

std::string base64(const std::string& text) {
    return minisign::base64_encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

SigningKey::SigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1)
        throw std::runtime_error("Ed25519 key generation failed");
    EVP_PKEY_CTX_free(ctx);
    pkey_ = key;
    // The length goes in as the room available and comes back as the number of bytes written,
    // which is 32 for an Ed25519 public key.
    size_t length = public_.size();
    EVP_PKEY_get_raw_public_key(key, public_.data(), &length);
    // Each key gets a random id, so two keys made in one test can be told apart by id; key_id is
    // public, so a test may also overwrite it.
    RAND_bytes(key_id.data(), static_cast<int>(key_id.size()));
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(pkey_)); }

void SigningKey::write_secret_pem(const std::filesystem::path& path) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("can't write the key");
    // Null cipher and passphrase arguments write the key unencrypted, so a tool can read it
    // without a prompt.
    PEM_write_PrivateKey(f, static_cast<EVP_PKEY*>(pkey_), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// The key line is base64 over 42 bytes: the two letters Ed, the 8 bytes of the id and the 32 bytes
// of the public key. The id in the comment line is there for people to read.
std::string SigningKey::public_key_file() const {
    std::vector<std::uint8_t> bytes = {'E', 'd'};
    bytes.insert(bytes.end(), key_id.begin(), key_id.end());
    bytes.insert(bytes.end(), public_.begin(), public_.end());
    return "untrusted comment: minisign public key " + hex_id(key_id) + "\n" + b64(bytes) + "\n";
}

std::array<std::uint8_t, 64> SigningKey::raw_sign(const std::vector<std::uint8_t>& message) const {
    std::array<std::uint8_t, 64> out{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = out.size();
    // Ed25519 does its own hashing, so the digest argument must stay null, and the message has to
    // be signed in one call rather than in pieces.
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(pkey_)) != 1 ||
        EVP_DigestSign(ctx, out.data(), &length, message.data(), message.size()) != 1)
        throw std::runtime_error("Ed25519 signing failed");
    EVP_MD_CTX_free(ctx);
    return out;
}

// Builds the four lines of a minisign file: untrusted comment, signature line, trusted comment,
// global signature. Each call makes two signatures, one over the data and one that ties the
// trusted comment to the first. The untrusted comment is covered by neither.
std::string SigningKey::sign(const std::vector<std::uint8_t>& data, const std::string& trusted_comment, bool prehashed,
                             const std::string& untrusted_comment) const {
    std::vector<std::uint8_t> message = data;
    if (prehashed) {
        // BLAKE2b-512 yields 64 bytes, so the buffer is given that size before the digest is
        // written into it. What gets signed is then this digest instead of the data.
        message.assign(64, 0);
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), message.data(), &length, EVP_blake2b512(), nullptr);
    }
    auto signature = raw_sign(message);
    // The second letter tells the reader which message was signed: D for the digest, d for the
    // data itself. With the 8 byte id and the 64 byte signature the line holds 74 bytes before
    // base64.
    std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), key_id.begin(), key_id.end());
    line.insert(line.end(), signature.begin(), signature.end());
    // The second signature covers the 64 raw signature bytes followed by the comment's text,
    // without the "trusted comment: " label or the line break. Changing either part later makes it
    // fail.
    std::vector<std::uint8_t> global(signature.begin(), signature.end());
    global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
    auto global_signature = raw_sign(global);
    return "untrusted comment: " + untrusted_comment + "\n" + b64(line) + "\ntrusted comment: " + trusted_comment +
           "\n" + b64(std::vector<std::uint8_t>(global_signature.begin(), global_signature.end())) + "\n";
}

std::vector<std::uint8_t> tar_gz(const std::vector<ArchiveEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // The compressed archive must fit in these 4 MiB, as the memory writer doesn't grow the
    // buffer. The vector mustn't be resized before the archive is closed, because libarchive
    // writes through its address.
    std::vector<std::uint8_t> out(1 << 22);
    size_t used = 0;
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.type) {
            case ArchiveEntry::Type::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // A tar header carries the size ahead of the content, so it has to be set before
                // the header is written.
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
                break;
            case ArchiveEntry::Type::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                // Replaces the entry's own mode set above, so a folder comes out as 0755 whatever
                // the caller gave.
                archive_entry_set_perm(entry, 0755);
                break;
            case ArchiveEntry::Type::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
            case ArchiveEntry::Type::hardlink:
                // A hard link goes in with its target's name and no data of its own; content is
                // that name here, which is why only plain files reach archive_write_data.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.content.c_str());
                break;
        }
        archive_write_header(a, entry);
        if (e.type == ArchiveEntry::Type::file) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and the tar trailer, so the used count is final only after
    // this and the buffer is cut to it last.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// Runs the openssl command line tool to make a CA, then a key and request for the server, then the
// server's certificate signed by that CA. The folder's path is put in single quotes for the shell,
// so it may hold spaces but no single quote.
TestCertificates make_test_certificates(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    TestCertificates c{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const std::string f = folder.string();
    {
        std::FILE* ext = std::fopen((folder / "san.ext").c_str(), "w");
        std::fputs("subjectAltName=IP:127.0.0.1\n", ext);
        std::fclose(ext);
    }
    const std::string quiet = " >/dev/null 2>&1";
    // With -nodes the keys are stored unencrypted, so no command stops to ask for a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string commands =
        "openssl req -x509" + ec + " -keyout '" + f + "/ca.key' -out '" + f +
        "/ca.pem' -days 2 -subj '/CN=Quarn test CA'" + quiet + " && openssl req -new" + ec + " -keyout '" + f +
        "/server.key' -out '" + f + "/server.csr' -subj '/CN=127.0.0.1'" + quiet + " && openssl x509 -req -in '" + f +
        "/server.csr' -CA '" + f + "/ca.pem' -CAkey '" + f + "/ca.key' -CAcreateserial -out '" + f +
        "/server.pem' -days 2 -extfile '" + f + "/san.ext'" + quiet;
    if (std::system(commands.c_str()) != 0) throw std::runtime_error("openssl couldn't make the test certificates");
    return c;
}

// State shared by the test's thread and the server's threads. The mutex guards bodies; the port is
// written before the server thread starts.
struct LoopbackHttpsServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::map<std::string, std::string> bodies;
};

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificates& certs) : impl_(std::make_unique<Impl>()) {
    impl_->server = std::make_unique<httplib::SSLServer>(certs.certificate.c_str(), certs.key.c_str());
    // The handler and the thread keep this plain pointer. It stays valid because Impl lives on the
    // heap and the destructor joins the thread before Impl is freed.
    Impl* impl = impl_.get();
    impl_->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(impl->mutex);
        auto it = impl->bodies.find(req.path);
        if (it == impl->bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/octet-stream");
    });
    // Binding to a free port before the thread starts makes the port known to url() at once, and
    // lets several servers run side by side.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    // The constructor waits below until the server reports that it runs, so a test can send
    // requests as soon as it has the object.
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // Stopping makes listen_after_bind return, and only then can the join end. Destroying a thread
    // that is still joinable would terminate the program.
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

// Serving a path again replaces its body, so a test can publish one release after another on the
// same server.
void LoopbackHttpsServer::serve(const std::string& path, std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->bodies[path] = std::move(body);
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace quarn::test
