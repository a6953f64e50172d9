#pragma once

// Two things that reach the user as text: a team server's answer to a
// library request, quoted when a library command gets an answer it did not
// expect, and the error of exporting layers.
//
// A library answer is the live-session wire record `collab::LibraryAnswer`,
// and its text is that record's one text form (collab/wire_debug.hpp): an
// answer comes from outside, so the text is bounded whatever the server sent.

#include <cstddef>
#include <string>
#include <variant>

#include "collab/wire_records.hpp"
#include "doc/tree/export_depth.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// "the server answered " and the answer's text form, e.g. "the server
// answered Unchanged { version: 7 }".
std::string unexpected_answer_message(const collab::LibraryAnswer& answer);

// The deepest a layer may lie below the layer whose export was asked for.
inline constexpr std::size_t kMaxExportDepth = doc::kMaxExportDepth;

struct LayerExportError {
  struct NothingToExport {
    friend bool operator==(const NothingToExport&, const NothingToExport&) = default;
  };
  struct TooDeep {
    // The layer whose export was asked for, and the layer inside it that
    // lies too deep.
    NodeId layer = 0;
    NodeId inner = 0;
    friend bool operator==(const TooDeep&, const TooDeep&) = default;
  };

  std::variant<NothingToExport, TooDeep> value;
  friend bool operator==(const LayerExportError&, const LayerExportError&) = default;
};

std::string layer_export_error_message(const LayerExportError& error);

}  // namespace sketvane::engine
