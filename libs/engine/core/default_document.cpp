#include "engine/core/default_document.hpp"

#include <utility>

namespace sketvane::engine {

// The named constructor already builds exactly this file: the page takes
// the first id and the document model's default background.
doc::Document default_document(std::string name) { return doc::Document(std::move(name)); }

}  // namespace sketvane::engine
