#pragma once
// The state objects the dispatcher hands to commands, created once at start-up in
// this order and kept for the life of the process.
namespace quarn {

struct ManagedState {
};

}  // namespace quarn
