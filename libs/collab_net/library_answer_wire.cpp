/*
 * Converts library answers between the engine's record and the wire record, one alternative at a
 * time, and leaves the bytes to the codec in `collab`. Encoding maps to the wire record first and
 * then encodes it; decoding runs the same steps backwards. Both directions must stay in step, or
 * an answer would not survive the round trip.
 */
#include "collab_net/library_answer_wire.hpp"

#include <utility>

#include "base/overloaded.hpp"
#include "collab/wire_codec.hpp"

namespace sketvane::collab_net {

namespace {

using engine::LibraryServerAnswer;
using collab::LibraryAnswer;

// Anything other than `Edit` becomes `View`, in both directions, so an unexpected value never
// widens access.
collab::Access to_wire(engine::LinkAccess access) {
  return access == engine::LinkAccess::Edit ? collab::Access::Edit : collab::Access::View;
}
engine::LinkAccess from_wire(collab::Access access) {
  return access == collab::Access::Edit ? engine::LinkAccess::Edit : engine::LinkAccess::View;
}

}  // namespace

LibraryAnswer to_wire_answer(const LibraryServerAnswer& answer) {
  // There is no catch-all lambda, so an alternative added to the engine's answer does not compile
  // until it is mapped here.
  return std::visit(
      base::Overloaded{
          [](const LibraryServerAnswer::Ready& a) { return LibraryAnswer{LibraryAnswer::Ready{to_wire(a.access)}}; },
          [](const LibraryServerAnswer::Library& a) {
            return LibraryAnswer{LibraryAnswer::Library{a.version, a.archive}};
          },
          [](const LibraryServerAnswer::Unchanged& a) { return LibraryAnswer{LibraryAnswer::Unchanged{a.version}}; },
          [](const LibraryServerAnswer::Empty&) { return LibraryAnswer{LibraryAnswer::Empty{}}; },
          [](const LibraryServerAnswer::Published& a) { return LibraryAnswer{LibraryAnswer::Published{a.version}}; },
          [](const LibraryServerAnswer::Usage& a) {
            LibraryAnswer::Usage usage;
            usage.files.reserve(a.files.size());
            // Files keep their order, and each component list is rebuilt element by element in the
            // wire record's own container.
            for (const engine::FileUsage& f : a.files)
              usage.files.push_back({{f.usage.file, {f.usage.components.begin(), f.usage.components.end()}}, f.updated});
            return LibraryAnswer{std::move(usage)};
          },
          [](const LibraryServerAnswer::Failed& a) { return LibraryAnswer{LibraryAnswer::Failed{a.reason}}; },
      },
      answer.value);
}

// Takes the answer by value and visits it through non-const references, so that the archive, the
// file names and the failure reason can be moved out instead of copied. A caller that is done with
// its answer should move it in.
LibraryServerAnswer from_wire_answer(LibraryAnswer answer) {
  return std::visit(
      base::Overloaded{
          [](LibraryAnswer::Ready& a) { return LibraryServerAnswer{LibraryServerAnswer::Ready{from_wire(a.access)}}; },
          [](LibraryAnswer::Library& a) {
            return LibraryServerAnswer{LibraryServerAnswer::Library{a.version, std::move(a.archive)}};
          },
          [](LibraryAnswer::Unchanged& a) { return LibraryServerAnswer{LibraryServerAnswer::Unchanged{a.version}}; },
          [](LibraryAnswer::Empty&) { return LibraryServerAnswer{LibraryServerAnswer::Empty{}}; },
          [](LibraryAnswer::Published& a) { return LibraryServerAnswer{LibraryServerAnswer::Published{a.version}}; },
          [](LibraryAnswer::Usage& a) {
            LibraryServerAnswer::Usage usage;
            usage.files.reserve(a.files.size());
            for (collab::FileUsage& f : a.files) {
              usage.files.push_back(
                  {{std::move(f.usage.file), {f.usage.components.begin(), f.usage.components.end()}}, f.updated});
            }
            return LibraryServerAnswer{std::move(usage)};
          },
          [](LibraryAnswer::Failed& a) { return LibraryServerAnswer{LibraryServerAnswer::Failed{std::move(a.reason)}}; },
      },
      answer.value);
}

// The `collab::` prefix picks the codec's function of the same name, which takes the wire record.
void encode_library_answer(const LibraryServerAnswer& answer, std::vector<std::uint8_t>& out) {
  collab::encode_library_answer(to_wire_answer(answer), out);
}

std::expected<LibraryServerAnswer, std::string> decode_library_answer(std::span<const std::uint8_t> bytes) {
  auto answer = collab::decode_library_answer(bytes);
  // Only the text of the codec's error is passed on, so callers can show it but not tell kinds of
  // error apart.
  if (!answer) return std::unexpected(answer.error().to_string());
  return from_wire_answer(std::move(*answer));
}

}  // namespace sketvane::collab_net
