/*
 * Writes a change list front to back into one buffer, with the caller's encoder appending each
 * operation to that same buffer.
 */
#include "engine/core/change_batch.hpp"

#include "base/leb128.hpp"

namespace sketvane::engine {

using collab::CollabError;

std::expected<std::vector<std::uint8_t>, CollabError> encode_change_batch(
    std::span<const collab::RecordOp> operations, const RecordOpEncoder& encode) {
  std::vector<std::uint8_t> out{1};
  base::encode_uleb128(operations.size(), out);
  if (operations.empty()) return out;
  // An empty list has already returned, so it gives the bytes 1, 0 even without an encoder.
  if (!encode) return std::unexpected(CollabError{CollabError::Encode{std::string(kNoRecordEncoder)}});
  for (const collab::RecordOp& op : operations) {
    if (auto written = encode(op, out); !written)
      return std::unexpected(CollabError{CollabError::Encode{std::move(written.error())}});
  }
  return out;
}

}  // namespace sketvane::engine
