#pragma once

// Published libraries read from document files and from the packs team
// servers send, through the document file container. Both are untrusted:
// the container bounds what it unpacks by the budget given here.

#include <cstdint>
#include <span>

#include "engine/core/services.hpp"

namespace sketvane::engine {

// The most bytes a library's design text may unpack to.
inline constexpr std::uint64_t kLibraryUnpackBudget = 1ull << 30;

[[nodiscard]] LibraryServices::Read read_library_archive(std::span<const std::uint8_t> bytes);

// `read_file` and `read_pack` over the container; `local_state` is the
// file's use report of the library (`library_use_report`).
LibraryServices library_file_readers();

}  // namespace sketvane::engine
