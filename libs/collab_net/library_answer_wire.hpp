#pragma once

// The compact binary form of a team server's library answer: a variant
// index, then the variant's fields in declaration order (variable-length
// integers, length-prefixed texts and byte arrays, counted lists). The
// decoder reads untrusted bytes: every length and count is checked against
// the bytes that remain before anything is allocated.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "engine/core/library_texts.hpp"

namespace sketvane::collab_net {

void encode_library_answer(const engine::LibraryServerAnswer& answer, std::vector<std::uint8_t>& out);

// The answer, or why the bytes are not one. Bytes after the answer are an
// error.
[[nodiscard]] std::expected<engine::LibraryServerAnswer, std::string> decode_library_answer(
    std::span<const std::uint8_t> bytes);

}  // namespace sketvane::collab_net
