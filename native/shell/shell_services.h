#pragma once
// What commands may ask of the running window shell. The GTK shell implements it;
// the test host runs without one.
namespace quarn {

class ShellServices {
public:
    virtual ~ShellServices() = default;
};

}  // namespace quarn
