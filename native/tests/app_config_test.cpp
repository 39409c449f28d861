/*
 * Pins the built-in configuration to exact values: the content security policy, the app's
 * identity, the main window, the updater settings and the default icon. The values are read
 * straight from the configuration functions, so a deliberate change there has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "core/app_identity.h"

using namespace quarn;

// Compares the whole string, so a changed source, order or separator fails.
TEST(AppConfig, ContentSecurityPolicyIsTheElevenDirectivesInOrder) {
    EXPECT_EQ(app_config::content_security_policy(),
              "base-uri 'self'; default-src 'self'; "
              "connect-src 'self' ipc: ipc://localhost data: blob: asset: asset://localhost; "
              "font-src 'self' data: blob:; frame-src https://www.youtube-nocookie.com; "
              "img-src 'self' asset: asset://localhost data: blob: https:; "
              "media-src 'self' asset: asset://localhost data: blob: https: http://127.0.0.1:*; object-src 'none'; "
              "script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; worker-src 'self' blob:");
    EXPECT_EQ(app_config::configuration().security.policy.size(), 11u);
}

TEST(AppConfig, ScriptHashesGoToScriptSrcOnly) {
    std::string csp = app_config::content_security_policy({"'sha256-AAA='", "'sha256-BBB='"});
    // The "; style-src" at the end shows that the hashes close the script-src directive, in the
    // order given.
    EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' 'sha256-BBB='; style-src"),
              std::string::npos);
    // 'unsafe-inline' ends style-src, so a hash added there would follow it. Browsers ignore
    // 'unsafe-inline' once a hash is present, which would block inline styles.
    EXPECT_EQ(csp.find("'unsafe-inline' 'sha256"), std::string::npos);
}

TEST(AppConfig, IdentityMainWindowAndPlugIns) {
    const auto& c = app_config::configuration();
    EXPECT_EQ(c.identity.product_name, "Quarn");
    EXPECT_EQ(c.identity.version, "1.0.8");
    EXPECT_EQ(c.identity.identifier, kApplicationIdentifier);
    EXPECT_EQ(c.identity.package_name, "quarn-desktop");
    const auto& w = c.main_window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.page, "index.html");
    EXPECT_EQ(w.title, "Quarn");
    EXPECT_EQ(w.initial.width, 1500);
    EXPECT_EQ(w.initial.height, 950);
    EXPECT_EQ(w.minimum.width, 1300);
    EXPECT_EQ(w.minimum.height, 890);
    // Equal to the initial width, so the window opens as wide as it may get and can grow only in
    // height, from 950 to 1100.
    EXPECT_EQ(w.maximum.width, 1500);
    EXPECT_EQ(w.maximum.height, 1100);
    EXPECT_TRUE(w.resizable && w.decorated && w.closable);
    EXPECT_FALSE(w.transparent);  // an ordinary opaque window on Linux
    EXPECT_EQ(c.security.asset_scope, (std::vector<std::string>{"$HOME/Quarn/**", "$DOCUMENT/Quarn/**"}));
    EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"quarn"});
    // One endpoint at the server's "/latest.json" when the build names a server; none else.
    if (std::string(QUARN_UPDATE_SERVER).empty()) {
        EXPECT_TRUE(c.updater.endpoints.empty());
    } else {
        // Stops the test here if the list is empty, before the index below.
        ASSERT_EQ(c.updater.endpoints.size(), 1u);
        EXPECT_EQ(c.updater.endpoints[0], std::string(QUARN_UPDATE_SERVER) + "/latest.json");
    }
    EXPECT_EQ(c.updater.public_key.size(), 152u);
    EXPECT_TRUE(c.updater.require_signed_version);
}

#include "config/window_icon.h"

TEST(AppConfig, TheDefaultWindowIconIs32By32Rgba) {
    const auto& px = window_icon::pixels();
    // 32 * 32 pixels of 4 bytes each.
    EXPECT_EQ(px.size(), 4096u);
    EXPECT_EQ(px[3], 0);                               // a transparent corner
    // Row 16, column 3: pixel 515, whose alpha is byte 2063.
    EXPECT_EQ(px[(16 * 32 + 3) * 4 + 3], 255);          // an opaque tile
}
