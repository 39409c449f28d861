#include "document_helper/office_conversion.h"

#include <fcntl.h>
#include <sched.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/child_process.h"
#include "document_helper/package_links.h"
#include "library/library_files.h"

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
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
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

// The converter (and this helper) lose the network where the system lets a process make a
// network namespace of its own: nothing a document names can be fetched. Where it does not,
// the profile's link blocking and the package copy still hold.
void leave_the_network() {
    if (::unshare(CLONE_NEWNET) == 0) return;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return;
    // The same user and group inside the new user namespace.
    auto write_to = [](const char* file, const std::string& text) {
        int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    };
    write_to("/proc/self/setgroups", "deny");
    write_to("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    write_to("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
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

    // The converter reads the document under a plain name, so that an odd file name never
    // reaches its command line as an option: an Office Open XML package as a copy without
    // its links out, anything else through a link.
    const fs::path input = work / ("input" + document.extension().string());
    std::error_code ec;
    if (is_office_open_xml(document)) {
        if (!copy_without_outside_links(document, input)) return std::nullopt;
    } else {
        fs::create_symlink(fs::absolute(document), input, ec);
        if (ec) return std::nullopt;
    }
    leave_the_network();

    const std::vector<std::string> args{"-env:UserInstallation=" + file_url(profile),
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
    std::vector<std::string> env = child_process::environment_without({"TMPDIR", "HOME", "SAL_USE_VCLPLUGIN"});
    env.push_back("TMPDIR=" + temporary.string());
    env.push_back("HOME=" + work.string());
    env.push_back("SAL_USE_VCLPLUGIN=svp");
    // The converter stays in the helper's process group, so that the group's time limit ends
    // it and its workers with the helper.
    const pid_t pid = child_process::start_quiet(*program, args, std::move(env), /*own_group=*/false);
    if (pid < 0) return std::nullopt;
    const int status = child_process::wait_for(pid);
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
