#pragma once

// The byte form of the live-session and team-server messages. Every message
// is one binary websocket message: the wire version byte, then the message
// written field by field in the order of wire_records.hpp, with no names,
// tags or lengths for records:
//
// - unsigned integers as variable-length integers, 7 bits a byte, least
//   significant group first, the high bit set while more bytes follow;
// - floats as 8 little-endian bytes; booleans and option tags as one byte
//   0 or 1;
// - texts and byte arrays as their length, then the bytes; lists as their
//   count, then the elements; enumerations as the variant's index, then its
//   fields;
// - a document value (`base::json::Value`) as a text holding compact JSON.
//
// A peer written from the same rules agrees byte for byte, so any change to
// a record's fields is a change of the wire version.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collab/record.hpp"
#include "collab/wire_records.hpp"

namespace sketvane::collab {

// The first byte of every frame. Not the protocol number inside the hellos.
inline constexpr std::uint8_t kWireVersion = 1;

// What a decoder says about a malformed body, after "can't decode: ".
inline constexpr std::string_view kWireEndOfBuffer = "Hit the end of buffer, expected more data";
inline constexpr std::string_view kWireVarintTooLong = "Found a variable-length integer longer than its type";
inline constexpr std::string_view kWireBadBool = "Found a bool that wasn't 0 or 1";
inline constexpr std::string_view kWireBadOption = "Found an optional value whose tag wasn't 0 or 1";
inline constexpr std::string_view kWireBadUtf8 = "Tried to parse invalid utf-8";
inline constexpr std::string_view kWireRejectedValue = "Found a value that the message's type doesn't accept";
inline constexpr std::string_view kWireOverBudget = "The message would build more in memory than its decoding budget";

// What a decoder may build in memory for one message unless told otherwise:
// lists count at three times their elements' size (a growing list holds its
// old and new storage at once), texts and byte arrays at their length, and
// document values at what their parsed tree may take (four times their
// text, and a block header). Room for the whole-document snapshot of a very
// large file; far below what a 64 MiB frame of tiny operations would build
// without it.
inline constexpr std::uint64_t kDefaultDecodeBudget = 1ull << 30;

// Append the message's body (no version byte) to `out`. They fail, with
// CollabError::Encode, only for a document value nested too deep to be read
// back as JSON; `out` may then hold part of the body.
[[nodiscard]] std::expected<void, CollabError> encode_client_message(const ClientMessage& message,
                                                                     std::vector<std::uint8_t>& out);
[[nodiscard]] std::expected<void, CollabError> encode_server_message(const ServerMessage& message,
                                                                     std::vector<std::uint8_t>& out);

// One whole frame: the version byte, then the body.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CollabError> frame_client_message(const ClientMessage& message);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CollabError> frame_server_message(const ServerMessage& message);

// Read one frame of untrusted bytes, at most `limit` of them (version byte
// included). Any fault is CollabError::Decode: over the limit, empty, another
// wire version, a body that ends early, holds a value its type refuses, or
// has bytes after it, or would build more than `budget` bytes in memory.
// Nothing is allocated from a length or count before the bytes it announces
// are known to be there, and a list's count is charged to the budget before
// its elements are built.
[[nodiscard]] std::expected<ClientMessage, CollabError> decode_client_message(
    std::span<const std::uint8_t> bytes, std::uint64_t limit, std::uint64_t budget = kDefaultDecodeBudget);
[[nodiscard]] std::expected<ServerMessage, CollabError> decode_server_message(
    std::span<const std::uint8_t> bytes, std::uint64_t limit, std::uint64_t budget = kDefaultDecodeBudget);

// The layers (pages not counted) of the document snapshot that a host's
// Welcome frame carries, counted without building the document; none when
// the frame is no such Welcome or is malformed. For saying how large a
// document was that the decoding budget would not take.
[[nodiscard]] std::optional<std::uint64_t> welcome_snapshot_layers(std::span<const std::uint8_t> bytes);

// Why a guest leaves when its own budget refuses what the host sent, as its
// close frame (code 1009) tells the host: the document, or a change.
inline constexpr std::string_view kGuestCantTakeDocument = "the document is larger than it takes in a live session";
inline constexpr std::string_view kGuestCantTakeChange = "a change was larger than it takes in a live session";

// One record operation in its wire form, appended to `out`, or the
// encoder's message: the encoder that both programs give their engines for
// the size of a change list. It fails only for a document value nested too
// deep to read back.
[[nodiscard]] std::expected<void, std::string> encode_record_op(const RecordOp& op, std::vector<std::uint8_t>& out);

// A library answer alone, as it stands inside `ServerMessage::Library`; for
// code that keeps or passes answers outside a message. It holds no document
// value, so writing it cannot fail.
void encode_library_answer(const LibraryAnswer& answer, std::vector<std::uint8_t>& out);
// The whole of `bytes` must be one answer.
[[nodiscard]] std::expected<LibraryAnswer, CollabError> decode_library_answer(std::span<const std::uint8_t> bytes);

}  // namespace sketvane::collab
