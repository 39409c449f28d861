#pragma once
// The desktop application: window shell, start-up and lifetime.
namespace quarn::shell {

int run_application(int argc, char** argv);

}  // namespace quarn::shell
