#pragma once

// A team server's library answer in the engine's terms, written and read in
// the live-session wire form of `LibraryAnswer` (collab/wire_codec.hpp), the
// one encoding of that record: this only maps the engine's record onto it.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "collab/wire_records.hpp"
#include "engine/core/library_texts.hpp"

namespace sketvane::collab_net {

collab::LibraryAnswer to_wire_answer(const engine::LibraryServerAnswer& answer);
engine::LibraryServerAnswer from_wire_answer(collab::LibraryAnswer answer);

void encode_library_answer(const engine::LibraryServerAnswer& answer, std::vector<std::uint8_t>& out);

// The answer, or the decoding error's text. Bytes after the answer are an
// error.
[[nodiscard]] std::expected<engine::LibraryServerAnswer, std::string> decode_library_answer(
    std::span<const std::uint8_t> bytes);

}  // namespace sketvane::collab_net
