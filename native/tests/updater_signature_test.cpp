// Release signatures: minisign files made with keys generated here, checked as the updater
// checks a download before it trusts the announced version.
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "tests/test_support.h"
#include "tests/update_signing.h"
#include "updater/minisign.h"
#include "updater/release_manifest.h"

namespace quarn {
namespace {

using test::SigningKey;

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The version the updater would accept, or the sentence it would fail with.
std::string accepted_version(const std::string& key_file, const std::string& signature_file,
                             const std::vector<std::uint8_t>& archive) {
    // The steps build on each other: key, signature, verification, version. The first failure is
    // returned with the prefix "refused: ", which lets the table below compare accepted versions
    // and refusals as plain text.
    auto key = minisign::read_public_key(key_file);
    if (!key) return "refused: " + key.error();
    auto signature = minisign::read_signature(signature_file);
    if (!signature) return "refused: " + signature.error();
    auto comment = minisign::verify(*key, *signature, archive);
    if (!comment) return "refused: " + comment.error();
    // The version is read from the comment that verify returned, not from the signature file, so
    // it is taken only after both signatures were checked.
    auto version = minisign::signed_version(*comment);
    return version.empty() ? "refused: no version" : version;
}

// Changes the first match only, and returns the text as it was if there is none.
std::string replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One row of the table: how the signature file is made, what happens to the archive afterwards,
// and the result to expect. The functions are plain pointers, so the lambdas in the table can't
// capture anything.
struct Case {
    const char* name;
    // Returns the signature file. The key file comes by reference so that a row can change the
    // form in which the key is read.
    std::string (*make)(const SigningKey& key, const SigningKey& other, const std::vector<std::uint8_t>& archive,
                        std::string& key_file);
    // Turns the signed archive into the one that is verified, which is how a row changes it after
    // signing.
    std::vector<std::uint8_t> (*archive_seen)(std::vector<std::uint8_t>);
    const char* expected;  // a version, or the start of a refusal
};

// Lives at namespace scope so that the lambdas can use it without a capture. Tabs separate its
// fields.
const std::string kComment = "timestamp:1765870000\tfile:quarn-1.0.9.tar.gz\tversion:1.0.9";
std::vector<std::uint8_t> same(std::vector<std::uint8_t> a) { return a; }
// Flips the lowest bit of the middle byte and keeps the length. The test's archive has 5007 bytes,
// so byte 2503 changes from q to p. An empty archive has no such byte and mustn't be passed.
std::vector<std::uint8_t> tampered(std::vector<std::uint8_t> a) {
    a[a.size() / 2] ^= 1;
    return a;
}

class SignatureTable : public ::testing::TestWithParam<Case> {};

TEST_P(SignatureTable, VerifiesAsTheUpdaterDoes) {
    // Both keys are new for each row, so a change to one of them doesn't reach the next row.
    SigningKey key, other;
    const auto archive = bytes(std::string(5000, 'q') + "release");
    std::string key_file = key.public_key_file();
    // Has to run before accepted_version, because it may rewrite key_file.
    std::string signature = GetParam().make(key, other, archive, key_file);
    std::string got = accepted_version(key_file, signature, GetParam().archive_seen(archive));
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // result begins with the expected text.
    EXPECT_TRUE(got.rfind(GetParam().expected, 0) == 0) << got;
}

INSTANTIATE_TEST_SUITE_P(
    Updater, SignatureTable,
    ::testing::Values(
        Case{"prehashed_ED_signature",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 return k.sign(a, kComment, true);
             },
             same, "1.0.9"},
        Case{"legacy_Ed_signature",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 return k.sign(a, kComment, false);
             },
             same, "1.0.9"},
        Case{"signature_in_base64_as_a_manifest_carries_it",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string& key_file) {
                 // Both the key file and the signature file are wrapped in base64 as a whole, the
                 // form in which settings and manifests hold them.
                 key_file = test::base64(key_file);
                 return test::base64(k.sign(a, kComment, true));
             },
             same, "1.0.9"},
        Case{"tampered_archive",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 return k.sign(a, kComment, true);
             },
             tampered, "refused: The update's signature doesn't match its archive."},
        Case{"tampered_archive_legacy",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 // The legacy form signs the archive itself and not its digest, so a changed byte
                 // has to be noticed on this path too.
                 return k.sign(a, kComment, false);
             },
             tampered, "refused: The update's signature doesn't match its archive."},
        Case{"wrong_key_id",
             [](const SigningKey&, const SigningKey& o, const std::vector<std::uint8_t>& a, std::string&) {
                 // The other key has its own random id, so the mismatch shows before any signature
                 // is calculated.
                 return o.sign(a, kComment, true);
             },
             same, "refused: The update was signed with another key."},
        Case{"another_key_with_the_same_id",
             [](const SigningKey& k, const SigningKey& o, const std::vector<std::uint8_t>& a, std::string&) {
                 // Gives the other key the expected id, so the comparison of ids passes and the
                 // Ed25519 check has to refuse it. The cast is allowed because the test declares
                 // this key without const.
                 const_cast<SigningKey&>(o).key_id = k.key_id;
                 return o.sign(a, kComment, true);
             },
             same, "refused: The update's signature doesn't match its archive."},
        Case{"missing_version",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 // The signature is valid in both parts; what is lacking is the version field,
                 // which verify doesn't ask for.
                 return k.sign(a, "timestamp:1765870000\tfile:quarn-1.0.9.tar.gz", true);
             },
             same, "refused: no version"},
        Case{"other_version",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 // A valid signature for another version still yields that version. Comparing it
                 // with the announced one is a separate step, outside accepted_version.
                 return k.sign(a, "timestamp:1765870000\tversion:1.0.7", true);
             },
             same, "1.0.7"},
        Case{"edited_trusted_comment",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 // The text is changed but both signatures stay. The first still fits the archive,
                 // so only the global signature can show the edit.
                 return replace(k.sign(a, kComment, true), "version:1.0.9", "version:2.0.0");
             },
             same, "refused: The update's trusted comment was changed after signing."},
        Case{"edited_untrusted_comment",
             [](const SigningKey& k, const SigningKey&, const std::vector<std::uint8_t>& a, std::string&) {
                 // Neither signature covers this line, so a changed untrusted comment must not
                 // lead to a refusal.
                 return replace(k.sign(a, kComment, true), "signature from quarn test key", "edited on the way");
             },
             same, "1.0.9"},
        Case{"not_a_signature",
             [](const SigningKey&, const SigningKey&, const std::vector<std::uint8_t>&, std::string&) {
                 return std::string("untrusted comment: x\nnot base64\n");
             },
             same, "refused: The update's signature isn't a minisign signature."}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the real release script with a key made here and reads its output with the updater's own
// code, so the two can't drift apart in format without this test failing.
TEST(UpdaterSignature, TheReleaseScriptSignsWhatTheUpdaterAccepts) {
    test::TempHome home;
    SigningKey key;
    const auto app = home.path() / "app";
    std::filesystem::create_directories(app);
    test::write_file(app / "quarn", "#!/bin/sh\n");
    // The script gets the secret key as PEM and the public key as a minisign file, both from the
    // same pair.
    key.write_secret_pem(home.path() / "key.pem");
    test::write_file(home.path() / "key.pub", key.public_key_file());
    // The arguments are the app folder, the version, the base url, the two key files and the
    // output folder. Standard output is dropped, but errors stay visible in the test's log.
    const std::string command = std::string(QUARN_SOURCE_DIR) + "/scripts/make-update-release.sh '" + app.string() +
                                "' 1.2.3 https://127.0.0.1:1/ '" + (home.path() / "key.pem").string() + "' '" +
                                (home.path() / "key.pub").string() + "' '" + (home.path() / "out").string() +
                                "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto manifest = release_manifest::parse(test::read_file(home.path() / "out" / "latest.json"));
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    // The base url ends in a slash and the archive's name is added to it. The test reads the
    // archive from disk and never connects to this address.
    EXPECT_EQ(manifest->url, "https://127.0.0.1:1/quarn-1.2.3-linux-x86_64.tar.gz");
    const std::string archive = test::read_file(home.path() / "out" / "quarn-1.2.3-linux-x86_64.tar.gz");
    // The version comes from the signed comment, so this also proves that the script signed the
    // version it was called with.
    EXPECT_EQ(accepted_version(key.public_key_file(), manifest->signature, bytes(archive)), "1.2.3");
}

// Reads the key built into the configuration, so a damaged or cut-off key fails here and not at a
// user's first update.
TEST(UpdaterSignature, TheConfiguredKeyReadsAsAMinisignKey) {
    auto key = minisign::read_public_key(app_config::configuration().updater.public_key);
    EXPECT_TRUE(key.ok()) << (key.ok() ? "" : key.error());
}

// The announced version, the running one, and whether the first counts as newer.
struct VersionCase {
    const char* announced;
    const char* running;
    bool newer;
};

class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrder, OnlyANewerVersionIsAnnounced) {
    EXPECT_EQ(release_manifest::is_newer(GetParam().announced, GetParam().running), GetParam().newer)
        << GetParam().announced << " against " << GetParam().running;
}

// Parts compare as numbers, so 1.10.0 is newer than 1.9.9. A pre-release ranks below its release:
// 1.0.8-beta.1 isn't newer than 1.0.8, while 1.0.8 is newer than 1.0.8-beta.2. Build details after
// a plus sign don't count, a leading v is accepted, and a text that is no version, such as latest,
// is never newer.
INSTANTIATE_TEST_SUITE_P(Updater, VersionOrder,
                         ::testing::Values(VersionCase{"1.0.9", "1.0.8", true}, VersionCase{"1.0.8", "1.0.8", false},
                                           VersionCase{"1.0.7", "1.0.8", false}, VersionCase{"1.10.0", "1.9.9", true},
                                           VersionCase{"v2.0.0", "1.0.8", true},
                                           VersionCase{"1.0.9-beta.1", "1.0.8", true},
                                           VersionCase{"1.0.8-beta.1", "1.0.8", false},
                                           VersionCase{"1.0.8", "1.0.8-beta.2", true},
                                           VersionCase{"1.0.8+build.5", "1.0.8", false},
                                           VersionCase{"latest", "1.0.8", false}));

TEST(UpdaterManifest, ReadsTheLinuxPlatformOrATopLevelRelease) {
    // The other platform is listed first, so the entry has to be picked by its name and not by its
    // place.
    auto r = release_manifest::parse(R"({"version":"1.0.9","notes":"n","pub_date":"2026-12-16T08:00:00Z",
        "platforms":{"darwin-aarch64":{"url":"https://x/mac","signature":"m"},
                     "linux-x86_64":{"url":"https://x/linux.tar.gz","signature":"s"}}})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->url, "https://x/linux.tar.gz");
    EXPECT_EQ(r->signature, "s");
    EXPECT_EQ(r->notes, "n");
    // Without a platforms object, the url and signature are taken from the top level.
    auto top = release_manifest::parse(R"({"version":"1.0.9","url":"https://x/a","signature":"s"})");
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(top->url, "https://x/a");
    // A manifest that lists platforms but not this one is an error with its own sentence, not a
    // release with an empty url.
    auto other = release_manifest::parse(R"({"version":"1.0.9","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})");
    EXPECT_EQ(other.ok() ? "" : other.error(), "The update server offers no release for this platform.");
}

}  // namespace
}  // namespace quarn
