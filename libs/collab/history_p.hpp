#pragma once

// Steps the parts of the shared history share and nobody else calls.

#include <cstdint>

#include "collab/history.hpp"

namespace sketvane::collab::detail {

// `next_batch`, moved on by one.
std::uint64_t take_batch_id(History& history);

// The own change with that id, looked for in `undo`, then in `redo`.
OwnChange* find_own_change(History& history, std::uint64_t id);

// Removes every own change with that id from both lists.
void drop_own_change(History& history, std::uint64_t id);

// Works the unsent undo or redo batch at the front of `pending` out again
// against the confirmed document. False when it had nothing left to do and
// was taken out (with its change and every unsent batch of the change).
bool rework_front_undo(History& history, const CommitHook& hook);

// While disconnected, folds the unsent batches into one once the queue is
// over its bound.
void bound_pending(History& history);

}  // namespace sketvane::collab::detail
