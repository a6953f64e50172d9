#pragma once

// The empty design file every new document starts from.

#include <string>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

// A document with the given name (an empty name stays empty) holding one
// page, "Page 1", with id 1, which is the current page; the next layer gets
// id 2. Every collection is empty and no client number limits the ids.
doc::Document default_document(std::string name);

}  // namespace sketvane::engine
