/*
 * Remembers at start how the process was launched and, if a restart was requested, replaces the
 * process with that program and arguments.
 */
#include "shell/process_restart.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace quarn::process_restart {

namespace {

std::string g_executable;
std::vector<std::string> g_arguments;
std::atomic<bool> g_requested{false};

}  // namespace

void remember(int argc, char** argv) {
    // The link is read at start because it no longer names a usable path once the file is
    // replaced.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    g_executable = ec ? (argc > 0 ? argv[0] : "") : self.string();
    g_arguments.assign(argv, argv + argc);
    if (g_arguments.empty()) g_arguments.push_back(g_executable);
}

void request() { g_requested = true; }

bool requested() { return g_requested; }

std::string executable() { return g_executable; }

const std::vector<std::string>& arguments() { return g_arguments; }

void exec_if_requested() {
    if (!g_requested || g_executable.empty()) return;
    std::vector<char*> argv;
    for (auto& a : g_arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A successful exec drops unflushed output; the message after it is reached only on failure.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(g_executable.c_str(), argv.data());
    std::cerr << "Quarn couldn't start again.\n";
}

}  // namespace quarn::process_restart
