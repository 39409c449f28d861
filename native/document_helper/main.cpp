// quarn-document-helper: previews and thumbnails of documents, run by the app as a child
// with a time limit, so that a hostile or huge file never touches the app's own process.
//   quarn-document-helper -t -s <size> -o <folder> <document>   writes <folder>/<name>.png
//   quarn-document-helper -p -o <folder> <document>             writes <folder>/<name>.qlpreview/
// Exits 0 when the output was written, 1 when it couldn't be, 2 on wrong arguments.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>

#include "document_helper/flat_sheets.h"
#include "document_helper/office_conversion.h"
#include "document_helper/thumbnails.h"
#include "documents/sheet_bundle.h"

namespace fs = std::filesystem;
using namespace quarn;
using namespace quarn::document_helper;

namespace {

std::string extension_of(const fs::path& document) {
    std::string ext = document.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

bool is_spreadsheet(const std::string& ext) { return ext == "xlsx" || ext == "xlsm" || ext == "xls" || ext == "ods"; }

// A folder for the converter's profile and files, inside the private output folder.
fs::path work_folder(const fs::path& out) {
    fs::path work = out / ".work";
    ::mkdir(work.c_str(), 0700);
    return work;
}

bool thumbnail(const fs::path& document, int size, const fs::path& out) {
    const fs::path png = out / (document.filename().string() + ".png");
    const std::string ext = extension_of(document);
    if (ext == "pdf") return draw_pdf_thumbnail(document, size, png);
    if (ext == "csv" || ext == "tsv") return draw_table_thumbnail(document, size, png);
    auto pdf = convert_with_office(document, "pdf", work_folder(out));
    return pdf && draw_pdf_thumbnail(*pdf, size, png);
}

bool preview(const fs::path& document, const fs::path& out) {
    if (!is_spreadsheet(extension_of(document))) return false;
    auto fods = convert_with_office(document, "fods", work_folder(out));
    if (!fods) return false;
    auto sheets = read_flat_sheets(*fods);
    return sheets && sheet_bundle::write_bundle(out / (document.filename().string() + ".qlpreview"), *sheets);
}

int usage() { return 2; }

// A hostile document (a zip bomb inside a workbook, a PDF that asks for huge pictures) fails
// inside these bounds instead of taking the machine's memory; crashes leave no core files.
void limit_resources() {
    constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
    rlimit memory{kAddressSpace, kAddressSpace};
    ::setrlimit(RLIMIT_AS, &memory);
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
}

}  // namespace

int main(int argc, char** argv) {
    limit_resources();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::error_code ec;
    auto absolute = [&ec](std::string_view path) { return fs::absolute(fs::path(path), ec); };
    bool ok = false;
    fs::path out;
    if (args.size() == 6 && args[0] == "-t" && args[1] == "-s" && args[3] == "-o") {
        int size = std::atoi(std::string(args[2]).c_str());
        if (size < 16 || size > 4096) return usage();
        out = absolute(args[4]);
        ok = !ec && thumbnail(absolute(args[5]), size, out);
    } else if (args.size() == 4 && args[0] == "-p" && args[1] == "-o") {
        out = absolute(args[2]);
        ok = !ec && preview(absolute(args[3]), out);
    } else {
        return usage();
    }
    if (!out.empty()) fs::remove_all(out / ".work", ec);
    return ok ? 0 : 1;
}
