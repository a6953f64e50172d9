/*
 * Turns a server's library answer and a layer export error into the sentences shown to the user.
 */
#include "engine/core/library_texts.hpp"

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "collab/wire_debug.hpp"

namespace sketvane::engine {

std::string unexpected_answer_message(const collab::LibraryAnswer& answer) {
  return "the server answered " + collab::debug_text(answer);
}

std::string layer_export_error_message(const LayerExportError& error) {
  // One lambda per alternative: a new kind of export error does not compile until it gets a text
  // here. TooDeep{12, 345} names layer 12 as the one asked for and 345 as the one too deep.
  return std::visit(base::Overloaded{
                        [](const LayerExportError::NothingToExport&) { return std::string("nothing to export"); },
                        [](const LayerExportError::TooDeep& d) {
                          return fmt::format(
                              "cannot export layer {}: layer {} exceeds the maximum export depth of {}; select an "
                              "inner layer or reduce nesting",
                              d.layer, d.inner, kMaxExportDepth);
                        },
                    },
                    error.value);
}

}  // namespace sketvane::engine
