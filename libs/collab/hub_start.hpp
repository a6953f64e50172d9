#pragma once

// What a hub needs before it shares a document: a session number for its
// welcomes. The first client id it hands out is one past the document's
// `doc::max_client_number`, so that client allocates fresh ids.

#include <cstdint>

namespace sketvane::collab {

// A random number from a fast, non-cryptographic source: a keyed hash of
// the calling thread's random keys and a counter it advances.
std::uint64_t random_session_number();

}  // namespace sketvane::collab
