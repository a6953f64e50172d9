#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "collab/record.hpp"

namespace sketvane::engine {

// Appends one operation in the compact binary form of the live-session
// messages, or gives the encoder's message. The wire-format layer supplies
// it (`EngineServices::encode_record_op`).
using RecordOpEncoder =
    std::function<std::expected<void, std::string>(const collab::RecordOp&, std::vector<std::uint8_t>&)>;

// The bytes a change list takes on the wire: a leading 1, the number of
// operations as an unsigned LEB128 integer, then each operation. Fails with
// "can't encode: ..." when the encoder fails, or is missing while there is
// an operation to encode.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, collab::CollabError> encode_change_batch(
    std::span<const collab::RecordOp> operations, const RecordOpEncoder& encode);

// The encoder's message when the engine was built without the wire format.
inline constexpr std::string_view kNoRecordEncoder = "the live-session wire format is not available";

}  // namespace sketvane::engine
