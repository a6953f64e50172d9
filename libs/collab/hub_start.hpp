#pragma once

// What a hub needs of a document before it shares it: the client numbers
// its ids already use, so that the first client id the hub hands out
// allocates fresh ids, and a session number for the hub's welcomes.

#include <cstdint>

#include "doc/tree/document.hpp"

namespace sketvane::collab {

// The highest client number in the document's ids: the high 32 bits of
// every layer id, and the client part of the entry ids that carry one
// (styles, comment threads, variable collections and variables); 0 when
// none carries one.
std::uint32_t highest_client_number(const doc::Document& document);

// A random number from a fast, non-cryptographic source: a keyed hash of
// the calling thread's random keys and a counter it advances.
std::uint64_t random_session_number();

}  // namespace sketvane::collab
