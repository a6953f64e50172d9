#include "collab/wire_codec.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "collab/wire_fields_p.hpp"

namespace sketvane::collab {

namespace {

using namespace wire_detail;

// ---- Writing --------------------------------------------------------------

void put_varint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 128) {
    out.push_back(static_cast<std::uint8_t>(v % 128 + 128));
    v /= 128;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

class Encoder {
 public:
  explicit Encoder(std::vector<std::uint8_t>& out) : out_(out) {}

  std::optional<CollabError> error;

  void put(std::uint64_t v) { put_varint(out_, v); }
  void put(std::uint32_t v) { put_varint(out_, v); }
  void put(bool b) { out_.push_back(b ? 1 : 0); }
  void put(double d) {
    auto bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i, bits >>= 8) out_.push_back(static_cast<std::uint8_t>(bits & 0xff));
  }
  void put(const std::string& s) {
    put_varint(out_, s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void put(const std::vector<std::uint8_t>& bytes) {
    put_varint(out_, bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // The JSON text is built apart because its length goes first. A value
  // nested deeper than any reader takes would not read back: it is refused.
  void put(const base::json::Value& v) {
    if (error) return;
    base::json::TextWriter writer;
    writer.buffer().reserve(128);
    writer.limit_depth(base::json::kDepthBudget - 1);
    writer.value(v);
    auto text = std::move(writer).finish();
    if (!text) {
      error = CollabError{CollabError::Encode{text.error().to_string()}};
      return;
    }
    put(*text);
  }
  template <class E>
    requires std::is_enum_v<E>
  void put(E e) {
    put_varint(out_, static_cast<std::uint64_t>(e));
  }
  template <class T>
  void put(const std::optional<T>& o) {
    out_.push_back(o ? 1 : 0);
    if (o) put(*o);
  }
  template <class T>
  void put(const std::vector<T>& list) {
    put_varint(out_, list.size());
    for (const T& item : list) put(item);
  }
  template <class A, class B>
  void put(const std::pair<A, B>& p) {
    put(p.first);
    put(p.second);
  }
  template <Record T>
  void put(const T& record) {
    for_each_field(record, [&](const auto& field) { put(field); });
  }
  template <Enumeration T>
  void put(const T& e) {
    put_varint(out_, e.value.index());
    std::visit([&](const auto& alternative) { put(alternative); }, e.value);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

template <class M>
std::expected<void, CollabError> encode_message(const M& message, std::vector<std::uint8_t>& out) {
  Encoder encoder(out);
  encoder.put(message);
  if (encoder.error) return std::unexpected(std::move(*encoder.error));
  return {};
}


// ---- Reading --------------------------------------------------------------

// No list reserves more than this many bytes of elements before they are
// read; it grows as they decode.
constexpr std::size_t kMaxListReserveBytes = 1u << 20;

// What the decoding budget charges (see kDefaultDecodeBudget): a list at
// most doubles past its count's reservation, and while it grows holds the
// old storage beside the new; a parsed document value's tree takes up to
// four times its text, plus its block's header and the value itself.
constexpr std::uint64_t kListGrowthFactor = 3;
constexpr std::uint64_t kParsedTreeFactor = 4;
constexpr std::uint64_t kParsedTreeOverhead = 128;

// Reads from the front of untrusted bytes. The first fault sticks: every
// later read returns at once, and the caller gets that fault alone.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> bytes, std::uint64_t budget = kDefaultDecodeBudget)
      : at_(bytes.data()), end_(bytes.data() + bytes.size()), budget_(budget) {}

  std::string_view error;
  // Off: document values are stepped over, not parsed (for counting what a
  // message holds without building it).
  bool parse_values = true;
  bool failed() const { return !error.empty(); }
  // A list's count, checked against the bytes left as a list's is.
  std::size_t count() { return length(); }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

  void get(std::uint64_t& v) { v = varint(10, 1); }
  void get(std::uint32_t& v) { v = static_cast<std::uint32_t>(varint(5, 15)); }
  void get(bool& b) {
    const std::uint8_t byte = next();
    if (byte > 1) return fail(kWireBadBool);
    b = byte == 1;
  }
  void get(double& d) {
    if (!take(8)) return;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | at_[i - 8];
    d = std::bit_cast<double>(bits);
  }
  void get(std::string& s) {
    const std::size_t n = length();
    if (!charge(n) || !take(n)) return;
    s.assign(reinterpret_cast<const char*>(at_ - n), n);
    if (!base::utf8::is_valid(s)) fail(kWireBadUtf8);
  }
  void get(std::vector<std::uint8_t>& bytes) {
    const std::size_t n = length();
    if (!charge(n) || !take(n)) return;
    bytes.assign(at_ - n, at_);
  }
  // Exactly one JSON value, white space around it allowed.
  void get(base::json::Value& v) {
    std::string text;
    get(text);
    if (failed() || !charge(kParsedTreeFactor * text.size() + kParsedTreeOverhead) || !parse_values) return;
    auto parsed = base::json::parse(text);
    if (!parsed) return fail(kWireRejectedValue);
    v = std::move(*parsed);
  }
  template <class E>
    requires std::is_enum_v<E>
  void get(E& e) {
    std::uint32_t index = 0;
    get(index);
    if (failed()) return;
    if (index >= kEnumCount<E>) return fail(kWireRejectedValue);
    e = static_cast<E>(index);
  }
  template <class T>
  void get(std::optional<T>& o) {
    const std::uint8_t tag = next();
    if (failed()) return;
    if (tag > 1) return fail(kWireBadOption);
    if (tag == 0) return;
    o = blank<T>();
    get(*o);
  }
  template <class T>
  void get(std::vector<T>& list) {
    // Every element takes at least one byte, so a count above the bytes
    // left cannot be met.
    const std::size_t n = length();
    if (failed() || !charge(kListGrowthFactor * sizeof(T) * static_cast<std::uint64_t>(n))) return;
    list.reserve(std::min(n, kMaxListReserveBytes / sizeof(T)));
    for (std::size_t i = 0; i < n && !failed(); ++i) get(list.emplace_back(blank<T>()));
  }
  template <class A, class B>
  void get(std::pair<A, B>& p) {
    get(p.first);
    get(p.second);
  }
  template <Record T>
  void get(T& record) {
    for_each_field(record, [&](auto& field) {
      if (!failed()) get(field);
    });
  }
  template <Enumeration T>
  void get(T& e) {
    std::uint32_t index = 0;
    get(index);
    if (failed()) return;
    using V = decltype(e.value);
    if (index >= std::variant_size_v<V>) return fail(kWireRejectedValue);
    emplace_alternative(e.value, index, std::make_index_sequence<std::variant_size_v<V>>{});
    std::visit([&](auto& alternative) { get(alternative); }, e.value);
  }

 private:
  void fail(std::string_view why) {
    if (error.empty()) error = why;
  }
  // Takes `bytes` of what the message may build, or fails once past it.
  bool charge(std::uint64_t bytes) {
    if (failed()) return false;
    if (bytes > budget_) {
      fail(kWireOverBudget);
      return false;
    }
    budget_ -= bytes;
    return true;
  }
  std::uint8_t next() {
    if (failed()) return 0;
    if (at_ == end_) {
      fail(kWireEndOfBuffer);
      return 0;
    }
    return *at_++;
  }
  // Steps over n bytes, or fails when fewer remain.
  bool take(std::size_t n) {
    if (failed()) return false;
    if (n > remaining()) {
      fail(kWireEndOfBuffer);
      return false;
    }
    at_ += n;
    return true;
  }
  // A length or count; one above the bytes left is the end of the buffer.
  std::size_t length() {
    std::uint64_t n = 0;
    get(n);
    if (failed()) return 0;
    if (n > remaining()) {
      fail(kWireEndOfBuffer);
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  // At most `max_bytes` bytes; the last may not exceed `last_max`.
  std::uint64_t varint(int max_bytes, std::uint8_t last_max) {
    std::uint64_t v = 0;
    for (int i = 0; i < max_bytes; ++i) {
      const std::uint8_t b = next();
      if (failed()) return 0;
      if (i == max_bytes - 1 && b > last_max) {
        fail(kWireVarintTooLong);
        return 0;
      }
      v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
      if ((b & 0x80) == 0) return v;
    }
    return v;  // not reached: the last byte's check stops a longer one
  }
  template <class V, std::size_t... I>
  static void emplace_alternative(V& v, std::uint32_t index, std::index_sequence<I...>) {
    // Assigned, not emplaced: the standard traits may have judged an
    // alternative with member initialisers not default-constructible.
    ((index == I ? (void)(v = std::variant_alternative_t<I, V>{}) : void()), ...);
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::uint64_t budget_;
};

CollabError decode_error(std::string detail) { return CollabError{CollabError::Decode{std::move(detail)}}; }

template <class M>
std::expected<M, CollabError> decode_frame(std::span<const std::uint8_t> bytes, std::uint64_t limit,
                                           std::uint64_t budget) {
  if (bytes.size() > limit)
    return std::unexpected(decode_error(fmt::format("message of {} bytes is over the {}-byte limit", bytes.size(), limit)));
  if (bytes.empty()) return std::unexpected(decode_error("empty message"));
  if (bytes[0] != kWireVersion)
    return std::unexpected(decode_error(fmt::format("wire version {}, expected {}", bytes[0], kWireVersion)));
  Decoder decoder(bytes.subspan(1), budget);
  M message = blank<M>();
  decoder.get(message);
  if (decoder.failed()) return std::unexpected(decode_error(std::string(decoder.error)));
  if (decoder.remaining() != 0)
    return std::unexpected(decode_error(fmt::format("{} bytes after the message", decoder.remaining())));
  return message;
}

}  // namespace

std::expected<void, CollabError> encode_client_message(const ClientMessage& message, std::vector<std::uint8_t>& out) {
  return encode_message(message, out);
}

std::expected<void, CollabError> encode_server_message(const ServerMessage& message, std::vector<std::uint8_t>& out) {
  return encode_message(message, out);
}

// The body is encoded behind the version byte, where the frame needs it,
// rather than into a buffer of its own that is then copied.
std::expected<std::vector<std::uint8_t>, CollabError> frame_client_message(const ClientMessage& message) {
  std::vector<std::uint8_t> frame{kWireVersion};
  if (auto encoded = encode_client_message(message, frame); !encoded) return std::unexpected(std::move(encoded.error()));
  return frame;
}

std::expected<std::vector<std::uint8_t>, CollabError> frame_server_message(const ServerMessage& message) {
  std::vector<std::uint8_t> frame{kWireVersion};
  if (auto encoded = encode_server_message(message, frame); !encoded) return std::unexpected(std::move(encoded.error()));
  return frame;
}

std::expected<ClientMessage, CollabError> decode_client_message(std::span<const std::uint8_t> bytes,
                                                                std::uint64_t limit, std::uint64_t budget) {
  return decode_frame<ClientMessage>(bytes, limit, budget);
}

std::expected<ServerMessage, CollabError> decode_server_message(std::span<const std::uint8_t> bytes,
                                                                std::uint64_t limit, std::uint64_t budget) {
  return decode_frame<ServerMessage>(bytes, limit, budget);
}

std::optional<std::uint64_t> welcome_snapshot_layers(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kWireVersion) return std::nullopt;
  Decoder decoder(bytes.subspan(1), std::numeric_limits<std::uint64_t>::max());
  decoder.parse_values = false;
  // The fields of a Welcome up to its catch-up, in their wire order.
  std::uint32_t kind = 0;
  std::uint64_t session = 0;
  std::uint32_t client_id = 0;
  std::uint64_t seq = 0;
  std::uint32_t catch_up = 0;
  decoder.get(kind);
  if (decoder.failed() || kind != 0) return std::nullopt;
  static_assert(std::is_same_v<std::variant_alternative_t<0, decltype(ServerMessage::value)>, ServerMessage::Welcome>);
  static_assert(std::is_same_v<std::variant_alternative_t<0, decltype(CatchUp::value)>, CatchUp::Snapshot>);
  decoder.get(session);
  decoder.get(client_id);
  decoder.get(seq);
  decoder.get(catch_up);
  if (decoder.failed() || catch_up != 0) return std::nullopt;
  const std::size_t ops = decoder.count();
  std::uint64_t layers = 0;
  // One operation at a time, each let go before the next is read.
  for (std::size_t i = 0; i < ops && !decoder.failed(); ++i) {
    RecordOp op = blank<RecordOp>();
    decoder.get(op);
    if (const auto* create = std::get_if<RecordOp::Create>(&op.value); create && create->parent) ++layers;
  }
  if (decoder.failed()) return std::nullopt;
  return layers;
}

std::expected<void, std::string> encode_record_op(const RecordOp& op, std::vector<std::uint8_t>& out) {
  Encoder encoder(out);
  encoder.put(op);
  if (!encoder.error) return {};
  if (const auto* encode = std::get_if<CollabError::Encode>(&encoder.error->value))
    return std::unexpected(encode->detail);
  return std::unexpected(encoder.error->to_string());
}

void encode_library_answer(const LibraryAnswer& answer, std::vector<std::uint8_t>& out) {
  Encoder encoder(out);
  encoder.put(answer);
}

std::expected<LibraryAnswer, CollabError> decode_library_answer(std::span<const std::uint8_t> bytes) {
  Decoder decoder(bytes);
  LibraryAnswer answer = blank<LibraryAnswer>();
  decoder.get(answer);
  if (decoder.failed()) return std::unexpected(decode_error(std::string(decoder.error)));
  if (decoder.remaining() != 0)
    return std::unexpected(decode_error(fmt::format("{} bytes after the message", decoder.remaining())));
  return answer;
}

}  // namespace sketvane::collab
