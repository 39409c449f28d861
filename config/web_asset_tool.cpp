// quarn-web-assets <built web folder> <output folder>: the build step of the web asset table.
#include <cstdio>
#include <iostream>

#include "config/web_asset_builder.h"

// Runs build() and hands its table to write(), which isn't reached when the build fails. Exit code
// 2 means a wrong argument count, 1 a failed step with its error on stderr, 0 success with totals
// on stdout.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quarn-web-assets <built web folder> <output folder>\n";
        return 2;
    }
    auto table = quarn::web_asset_builder::build(argv[1]);
    if (!table) {
        std::cerr << "quarn-web-assets: " << table.error() << "\n";
        return 1;
    }
    if (auto s = quarn::web_asset_builder::write(*table, argv[2]); !s) {
        std::cerr << "quarn-web-assets: " << s.error() << "\n";
        return 1;
    }
    std::cout << "quarn-web-assets: " << table->entries.size() << " files, " << table->blob.size()
              << " bytes stored\n";
    return 0;
}
