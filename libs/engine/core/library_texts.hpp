#pragma once

// Two records that reach the user as text: a team server's answer to a
// library request, quoted when a library command gets an answer it did not
// expect, and the error of exporting layers.
//
// An answer comes from outside, so its text form is bounded: an archive is
// written as its size, texts are escaped and cut, and long lists show their
// first items and a count of the rest. A message never grows with what the
// server sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "doc/tree/export_depth.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

enum class LinkAccess : std::uint8_t { Edit, View };

struct Usage {
  std::string file;
  // (component key, count of uses).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> components;
  friend bool operator==(const Usage&, const Usage&) = default;
};

struct FileUsage {
  Usage usage;
  std::uint64_t updated = 0;
  friend bool operator==(const FileUsage&, const FileUsage&) = default;
};

// A team server's answer to a library request.
struct LibraryServerAnswer {
  struct Ready {
    LinkAccess access = LinkAccess::Edit;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Library {
    std::uint64_t version = 0;
    std::vector<std::uint8_t> archive;
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct Unchanged {
    std::uint64_t version = 0;
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Published {
    std::uint64_t version = 0;
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Usage {
    std::vector<FileUsage> files;
    friend bool operator==(const Usage&, const Usage&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Ready, Library, Unchanged, Empty, Published, Usage, Failed> value;
  friend bool operator==(const LibraryServerAnswer&, const LibraryServerAnswer&) = default;
};

// Items of a list in an answer's text form before the rest is counted.
inline constexpr std::size_t kAnswerListedItems = 16;

// "Ready { access: Edit }", "Library { version: 3, archive: <1024 bytes> }",
// "Unchanged { version: 7 }", "Empty", "Published { version: 2 }",
// "Usage([FileUsage { usage: Usage { file: \"a\", components: [(42, 3)] },
// updated: 5 }])", "Failed { reason: \"...\" }". Texts are quoted with
// escapes and cut (see base/quote_input.hpp).
std::string library_answer_text(const LibraryServerAnswer& answer);

// "the server answered " and the answer's text form.
std::string unexpected_answer_message(const LibraryServerAnswer& answer);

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
