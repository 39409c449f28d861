#include "document_helper/office_conversion.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "library/library_files.h"

extern char** environ;

namespace quarn::document_helper {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>1</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

std::optional<fs::path> office_program() {
    for (const char* candidate : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"}) {
        if (::access(candidate, X_OK) == 0) return fs::path(candidate);
    }
    return std::nullopt;
}

// file:// URL of an absolute path, every byte outside the unreserved set percent-encoded.
std::string file_url(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path.string()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> list;
    for (auto& w : words) list.push_back(w.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::optional<fs::path> convert_with_office(const fs::path& document, const std::string& format,
                                            const fs::path& work) {
    auto program = office_program();
    if (!program) return std::nullopt;
    const fs::path profile = work / "office-profile";
    const fs::path temporary = work / "office-tmp";
    const fs::path out = work / "office-out";
    if (!library_files::create_folders(profile / "user") || !library_files::create_folders(temporary) ||
        !library_files::create_folders(out))
        return std::nullopt;
    if (!library_files::write_whole_file(profile / "user" / "registrymodifications.xcu", kProfileSettings))
        return std::nullopt;

    // The converter reads the document through a link of a plain name, so that an odd
    // file name never reaches its command line as an option.
    const fs::path input = work / ("input" + document.extension().string());
    std::error_code ec;
    fs::create_symlink(fs::absolute(document), input, ec);
    if (ec) return std::nullopt;

    std::vector<std::string> args{program->string(),
                                  "-env:UserInstallation=" + file_url(profile),
                                  "--headless",
                                  "--invisible",
                                  "--norestore",
                                  "--nologo",
                                  "--nodefault",
                                  "--nolockcheck",
                                  "--convert-to",
                                  format,
                                  "--outdir",
                                  out.string(),
                                  input.string()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("TMPDIR=") || entry.starts_with("HOME=") || entry.starts_with("SAL_USE_VCLPLUGIN="))
            continue;
        env.emplace_back(entry);
    }
    env.push_back("TMPDIR=" + temporary.string());
    env.push_back("HOME=" + work.string());
    env.push_back("SAL_USE_VCLPLUGIN=svp");
    auto argv = pointers(args);
    auto envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // The one file of the output folder, whatever name the converter gave it.
    for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (it->path().extension() == "." + format && ::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size > 0)
            return it->path();
    }
    return std::nullopt;
}

}  // namespace quarn::document_helper
