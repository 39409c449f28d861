#pragma once
// Request headers of a command call; names compare without regard to case.
#include <map>
#include <string>
#include <strings.h>

namespace quarn {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

}  // namespace quarn
