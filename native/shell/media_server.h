#pragma once
// Library audio and video for the web view's media player, which cannot read the asset
// scheme: a loopback HTTP server (127.0.0.1, a port the system chooses) that serves
// http://127.0.0.1:<port>/<token>/<encodeURIComponent(absolute path)> under the asset
// scheme's rules (only files inside the library folders), with ranges, read from the file
// a chunk at a time. The token is random per run, so no other local program can guess
// an address. Started on first use.
#include <memory>
#include <string>

#include "core/result.h"

namespace quarn::media_server {

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // "http://127.0.0.1:<port>/<token>", starting the server when it isn't running yet.
    Result<std::string> base();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The application's one server; it lives until the process ends.
Server& shared();

}  // namespace quarn::media_server
