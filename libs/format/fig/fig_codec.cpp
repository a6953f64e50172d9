#include "format/fig/fig_codec.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "base/utf8.hpp"

namespace sketvane::format {

namespace {

// The budget's bound on memory counts each unit as at most this much.
static_assert(sizeof(FigValue) <= 56 && sizeof(FigEntry) <= 56);

constexpr std::string_view kEndOfData = "unexpected end of data";
constexpr std::string_view kTooManyValues = "message: too many values";

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

// Takes `units` of the budget, or says there are not that many left.
bool spend(FigReader& reader, std::uint64_t units) {
  if (reader.budget < units) return false;
  reader.budget -= units;
  return true;
}

// Field numbers below this may be looked up by slot.
constexpr std::uint32_t kFieldSlots = 4096;
constexpr std::uint32_t kNoSlot = UINT32_MAX;

// The first field of the message definition with that number, or null.
const FigField* field_by_number(FigReader& reader, std::size_t definition, std::uint32_t number) {
  const FigDefinition& def = (*reader.schema)[definition];
  if (reader.field_tables.size() != reader.schema->size()) {
    reader.field_tables.assign(reader.schema->size(), {});
    reader.field_slots.assign(reader.schema->size(), {});
    reader.field_table_made.assign(reader.schema->size(), false);
  }
  auto& table = reader.field_tables[definition];
  auto& slots = reader.field_slots[definition];
  if (!reader.field_table_made[definition]) {
    table.reserve(def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i)
      table.emplace_back(def.fields[i].number, static_cast<std::uint32_t>(i));
    // Stable and then unique on the number: of two fields with one number
    // the first in the schema is the one found.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    table.erase(std::unique(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                table.end());
    // Numbers that leave few gaps are looked up by their slot.
    if (!table.empty() && table.back().first < kFieldSlots && table.back().first / 4 <= table.size()) {
      slots.assign(table.back().first + 1, kNoSlot);
      for (const auto& [n, index] : table) slots[n] = index;
    }
    reader.field_table_made[definition] = true;
  }
  if (!slots.empty()) {
    if (number >= slots.size() || slots[number] == kNoSlot) return nullptr;
    return &def.fields[slots[number]];
  }
  auto found = std::lower_bound(table.begin(), table.end(), number,
                                [](const auto& entry, std::uint32_t n) { return entry.first < n; });
  if (found == table.end() || found->first != number) return nullptr;
  return &def.fields[found->second];
}

bool skip_fig_message(FigReader& r, std::size_t definition, std::size_t depth);

// Moves past one value as decode_fig_value reads it, spending the budget
// its decoding spends: false where that decoding fails, or might (the
// decoder then decides).
bool skip_fig_value(FigReader& r, const FigFieldType& type, std::size_t depth) {
  using P = FieldType::Primitive;
  switch (type.primitive) {
    case P::Bool:
    case P::Byte:
      if (r.left() < 1) return false;
      ++r.pos;
      return true;
    case P::Int:
    case P::Uint:
      return r.read_varuint32().has_value();
    case P::Float:
      if (r.left() < 1) return false;
      if (r.bytes[r.pos] == 0) {
        ++r.pos;
        return true;
      }
      if (r.left() < 4) return false;
      r.pos += 4;
      return true;
    case P::Str: {
      const void* zero = std::memchr(r.bytes.data() + r.pos, 0, r.left());
      if (zero == nullptr) return false;
      r.pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - r.bytes.data()) + 1;
      return true;
    }
    case P::Int64:
    case P::Uint64:
      return r.read_varuint64().has_value();
    case P::Def:
      return skip_fig_message(r, type.def, depth + 1);
  }
  return false;
}

bool skip_fig_field(FigReader& r, const FigField& field, std::size_t depth) {
  if (!field.type) return false;
  if (!field.array) return skip_fig_value(r, *field.type, depth);
  auto count = r.read_varuint32();
  if (!count || r.left() < *count) return false;
  if (field.type->primitive == FieldType::Primitive::Byte) {
    r.pos += *count;
    return spend(r, 1);
  }
  if (!spend(r, *count)) return false;
  for (std::uint32_t i = 0; i < *count; ++i)
    if (!skip_fig_value(r, *field.type, depth)) return false;
  return true;
}

bool skip_fig_message(FigReader& r, std::size_t definition, std::size_t depth) {
  if (depth > kFigMaxMessageDepth || !spend(r, 1) || definition >= r.schema->size()) return false;
  const FigDefinition& def = (*r.schema)[definition];
  switch (def.kind) {
    case DefKind::Enum:
      return r.read_varuint32().has_value();
    case DefKind::Struct:
      if (!spend(r, def.fields.size())) return false;
      for (const FigField& field : def.fields)
        if (!skip_fig_field(r, field, depth)) return false;
      return true;
    case DefKind::Message:
      for (;;) {
        auto number = r.read_varuint32();
        if (!number) return false;
        if (*number == 0) return true;
        const FigField* field = field_by_number(r, definition, *number);
        if (field == nullptr || !spend(r, 1) || !skip_fig_field(r, *field, depth)) return false;
      }
  }
  return false;
}

// What the quick pass asks of a source ahead of each element.
constexpr std::size_t kScanAhead = std::size_t{64} << 10;

// A run of an array's elements decoded on its own: where it begins and
// ends, how many it holds, the budget they spend, and once decoded, them.
struct FigPart {
  // The bytes up to the part's end, which are all there once it is found.
  std::span<const std::uint8_t> bytes = {};
  std::size_t pos = 0;
  std::size_t end = 0;
  std::size_t count = 0;
  std::uint64_t units = 0;
  FigArray items = {};
};

// The `count` elements of `type` from the reader's position decoded in
// parts side by side, the reader then past them with their budget spent;
// none, and the reader as it was, when the quick pass finds anything
// wrong or a part does not decode as that pass found. Each part is
// decoded as soon as the pass has found its end, while the pass goes on.
std::optional<FigArray> decode_array_in_parts_here(FigReader& reader, const FigFieldType& type, std::uint32_t count,
                                                   std::size_t depth);

std::optional<FigArray> decode_array_in_parts(FigReader& reader, const FigFieldType& type, std::uint32_t count,
                                              std::size_t depth) {
  // While it waits for its parts this thread runs only them: a task from
  // elsewhere, such as a mapping that has started on fields decoded before
  // and waits for ones still to come, would wait for this thread.
  std::optional<FigArray> items;
  tbb::this_task_arena::isolate([&] { items = decode_array_in_parts_here(reader, type, count, depth); });
  return items;
}

std::optional<FigArray> decode_array_in_parts_here(FigReader& reader, const FigFieldType& type, std::uint32_t count,
                                                   std::size_t depth) {
  FigReader scan{.bytes = reader.bytes, .pos = reader.pos, .schema = reader.schema, .budget = reader.budget};
  // A deque: the parts being decoded stay where they are as more are found.
  std::deque<FigPart> parts;
  std::atomic<bool> failed = false;
  tbb::task_group decoding;
  const auto decode = [&](FigPart& part) {
    decoding.run([&reader, &type, &failed, depth, &part] {
      FigReader r{.bytes = part.bytes, .pos = part.pos, .schema = reader.schema, .budget = part.units};
      part.items.reserve(part.count);
      for (std::size_t i = 0; i < part.count && !failed.load(std::memory_order_relaxed); ++i) {
        auto value = decode_fig_value(r, type, depth);
        if (!value) {
          failed = true;
          return;
        }
        part.items.push_back(std::move(*value));
      }
      // Each part ends where the pass found its end, having spent all it
      // was given.
      if (r.pos != part.end || r.budget != 0) failed = true;
    });
  };
  // The part found so far, handed out when the pass has passed it.
  const auto close = [&] {
    FigPart& last = parts.back();
    last.bytes = scan.bytes.first(scan.pos);
    last.end = scan.pos;
    last.units -= scan.budget;
    decode(last);
  };
  try {
    for (std::uint32_t i = 0; i < count && !failed; ++i) {
      if (parts.empty() || scan.pos - parts.back().pos >= reader.part_bytes) {
        if (!parts.empty()) close();
        parts.push_back(FigPart{.pos = scan.pos, .units = scan.budget});
      }
      // Bytes still coming are asked for ahead of each element, and again
      // with twice the room for an element they do not yet hold.
      const std::size_t at = scan.pos;
      const std::uint64_t budget = scan.budget;
      for (std::size_t want = kScanAhead;; want = want > SIZE_MAX / 2 ? SIZE_MAX : 2 * want) {
        if (reader.source != nullptr && scan.left() < want) reader.source->more(scan, want);
        const bool all_there = reader.source == nullptr || scan.left() < want;
        if (skip_fig_value(scan, type, depth)) break;
        if (all_there) {
          failed = true;
          break;
        }
        scan.pos = at;
        scan.budget = budget;
      }
      ++parts.back().count;
    }
    // One part alone is decoded as any array is.
    if (parts.size() < 2) failed = true;
    if (!failed) close();
  } catch (...) {
    failed = true;
    decoding.wait();
    throw;
  }
  decoding.wait();
  if (failed) return std::nullopt;
  FigArray items;
  items.reserve(count);
  for (FigPart& part : parts) {
    std::move(part.items.begin(), part.items.end(), std::back_inserter(items));
    FigArray().swap(part.items);
  }
  reader.bytes = scan.bytes;
  reader.pos = scan.pos;
  reader.budget = scan.budget;
  ++reader.arrays_in_parts;
  return items;
}

// The `count` elements of `type` decoded one after another into room made
// for all of them, each told to the reader's watch once decoded. Should
// the decoding stop, the watch is abandoned before they go.
std::expected<FigValue, std::string> decode_followed_array(FigReader& reader, const FigFieldType& type,
                                                           std::uint32_t count, std::size_t depth) {
  FigArray items;
  items.reserve(count);
  // After the list: it goes only once the watch lets go of it.
  FigWatchGuard abandon(reader.watch);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto value = decode_fig_value(reader, type, depth);
    if (!value) return std::unexpected(std::move(value.error()));
    items.push_back(std::move(*value));
    reader.watch->element(items.back());
    // Nothing reads back from the root's fields once a list of them is
    // decoded one element after another (the blobs, most of a large
    // file's message, whose bytes are copied out).
    if (reader.source != nullptr) reader.source->passed(reader.pos);
  }
  abandon.keep();
  return FigValue::array(std::move(items));
}

}  // namespace

std::expected<std::uint8_t, std::string> FigReader::read_byte() {
  if (pos >= bytes.size() && !have(1)) return fail(kEndOfData);
  return bytes[pos++];
}

std::expected<std::uint32_t, std::string> FigReader::read_varuint32() {
  std::uint64_t v = 0;
  for (int i = 0; i < 5; ++i) {
    if (pos >= bytes.size() && !have(1)) return fail(kEndOfData);
    const std::uint8_t b = bytes[pos++];
    v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  return static_cast<std::uint32_t>(v);
}

std::expected<std::uint64_t, std::string> FigReader::read_varuint64() {
  std::uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (pos >= bytes.size() && !have(1)) return fail(kEndOfData);
    const std::uint8_t b = bytes[pos++];
    if (i == 8) {
      v |= static_cast<std::uint64_t>(b) << 56;
      break;
    }
    v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  return v;
}

std::expected<float, std::string> FigReader::read_fig_float() {
  if (pos >= bytes.size() && !have(1)) return fail(kEndOfData);
  if (bytes[pos] == 0) {
    ++pos;
    return 0.0f;
  }
  if (!have(4)) return fail(kEndOfData);
  std::uint32_t x = 0;
  for (int i = 0; i < 4; ++i) x |= static_cast<std::uint32_t>(bytes[pos + i]) << (8 * i);
  pos += 4;
  return std::bit_cast<float>(std::rotl(x, 23));
}

std::expected<std::string, std::string> FigReader::read_fig_string() {
  // How far from the position the zero byte was looked for: the window
  // may move while more comes in.
  std::size_t scanned = 0;
  for (;;) {
    const std::uint8_t* const from = bytes.data() + pos + scanned;
    const void* zero = left() > scanned ? std::memchr(from, 0, left() - scanned) : nullptr;
    if (zero != nullptr) {
      scanned += static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - from);
      break;
    }
    scanned = left();
    if (!have(scanned + 1)) return fail("unterminated string");
  }
  const std::size_t end = pos + scanned;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data() + pos), end - pos);
  pos = end + 1;
  std::string scratch;
  const std::string_view text = base::utf8::lossy(raw, scratch);
  if (text.data() == scratch.data()) return scratch;
  return std::string(text);
}

std::int32_t read_zigzag(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

std::int64_t read_zigzag(std::uint64_t v) {
  return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
}

std::expected<FigSchema, std::string> decode_fig_schema(std::span<const std::uint8_t> bytes) {
  FigReader r{.bytes = bytes};
  auto count = r.read_varuint32();
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count > kFigMaxDefinitions || *count > r.left()) return fail("schema: too many definitions");
  FigSchema schema;
  schema.reserve(*count);
  // Type numbers in reading order; resolved once every definition is known.
  std::vector<std::int32_t> types;
  for (std::uint32_t d = 0; d < *count; ++d) {
    FigDefinition def;
    auto name = r.read_fig_string();
    if (!name) return std::unexpected(std::move(name.error()));
    def.name = std::move(*name);
    auto kind = r.read_byte();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind > 2) return std::unexpected(fmt::format("schema: unknown definition kind {}", *kind));
    def.kind = static_cast<DefKind>(*kind);
    auto fields = r.read_varuint32();
    if (!fields) return std::unexpected(std::move(fields.error()));
    if (*fields > kFigMaxFields || *fields > r.left()) return fail("schema: too many fields");
    def.fields.reserve(*fields);
    for (std::uint32_t f = 0; f < *fields; ++f) {
      FigField field;
      auto field_name = r.read_fig_string();
      if (!field_name) return std::unexpected(std::move(field_name.error()));
      field.name = std::move(*field_name);
      auto type = r.read_varuint32();
      if (!type) return std::unexpected(std::move(type.error()));
      types.push_back(read_zigzag(*type));
      auto array = r.read_byte();
      if (!array) return std::unexpected(std::move(array.error()));
      field.array = (*array & 1) != 0;
      auto value = r.read_varuint32();
      if (!value) return std::unexpected(std::move(value.error()));
      field.number = *value;
      def.fields.push_back(std::move(field));
    }
    schema.push_back(std::move(def));
  }
  std::size_t next = 0;
  for (FigDefinition& def : schema) {
    for (FigField& field : def.fields) {
      const std::int32_t type = types[next++];
      if (def.kind == DefKind::Enum) continue;
      if (type < -8) return std::unexpected(fmt::format("schema: unknown type {}", type));
      if (type < 0) {
        field.type = FigFieldType{.primitive = static_cast<FieldType::Primitive>(-type - 1)};
        continue;
      }
      if (static_cast<std::uint32_t>(type) >= schema.size())
        return std::unexpected(fmt::format("schema: field {} names missing definition {}", field.name, type));
      field.type = FigFieldType{.primitive = FieldType::Primitive::Def, .def = static_cast<std::uint32_t>(type)};
    }
  }
  return schema;
}

std::optional<std::size_t> find_fig_definition(const FigSchema& schema, std::string_view name) {
  const std::int64_t found = find_definition(schema, name);
  if (found < 0) return std::nullopt;
  return static_cast<std::size_t>(found);
}

std::expected<FigValue, std::string> decode_fig_message(FigReader& reader, std::size_t definition,
                                                        std::size_t depth) {
  if (depth > kFigMaxMessageDepth) return fail("message: nested too deeply");
  if (!spend(reader, 1)) return fail(kTooManyValues);
  if (reader.schema == nullptr || definition >= reader.schema->size()) return fail("message: missing definition");
  const FigDefinition& def = (*reader.schema)[definition];
  switch (def.kind) {
    case DefKind::Enum: {
      auto number = reader.read_varuint32();
      if (!number) return std::unexpected(std::move(number.error()));
      for (const FigField& item : def.fields)
        if (item.number == *number) return FigValue::enumeration(item.name);
      return FigValue::unsigned_integer(*number);
    }
    case DefKind::Struct: {
      if (!spend(reader, def.fields.size())) return fail(kTooManyValues);
      FigObject fields;
      fields.reserve(def.fields.size());
      for (const FigField& field : def.fields) {
        auto value = decode_fig_field(reader, field, depth);
        if (!value) return std::unexpected(std::move(value.error()));
        fields.push_back(FigEntry{field.name, std::move(*value)});
      }
      return FigValue::object(std::move(fields));
    }
    case DefKind::Message: {
      // Only one message is decoded at a time at each depth: the fields of
      // a message are one deeper.
      if (reader.message_fields.size() <= depth) reader.message_fields.resize(depth + 1);
      reader.message_fields[depth].clear();
      for (;;) {
        auto number = reader.read_varuint32();
        if (!number) return std::unexpected(std::move(number.error()));
        if (*number == 0) break;
        const FigField* field = field_by_number(reader, definition, *number);
        if (field == nullptr) return std::unexpected(fmt::format("message: {} has no field {}", def.name, *number));
        if (!spend(reader, 1)) return fail(kTooManyValues);
        auto value = decode_fig_field(reader, *field, depth);
        if (!value) return std::unexpected(std::move(value.error()));
        reader.message_fields[depth].push_back(FigEntry{field->name, std::move(*value)});
        if (depth == 0 && reader.watch != nullptr) reader.watch->decoded(*field, reader.message_fields[0].back().value);
      }
      FigObject& gathered = reader.message_fields[depth];
      FigObject fields(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
      gathered.clear();
      return FigValue::object(std::move(fields));
    }
  }
  return fail("message: missing definition");
}

std::expected<FigValue, std::string> decode_fig_message_in_parts(FigReader& reader, std::size_t definition,
                                                                 std::size_t part_bytes) {
  reader.part_bytes = std::max<std::size_t>(part_bytes, 1);
  auto message = decode_fig_message(reader, definition, 0);
  reader.part_bytes = 0;
  return message;
}

void release_fig_message(FigValue& message) {
  // Lists shorter than this go one after another.
  constexpr std::size_t kPartItems = 512;
  if (FigObject* fields = message.as_object()) {
    for (FigEntry& entry : *fields) {
      auto* items = std::get_if<FigArray>(&entry.value.kind);
      if (items == nullptr || items->size() < 2 * kPartItems) continue;
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, items->size(), kPartItems),
                        [items](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) (*items)[i] = FigValue();
                        });
    }
  }
  message = FigValue();
}

std::expected<FigValue, std::string> decode_fig_field(FigReader& reader, const FigField& field, std::size_t depth) {
  if (!field.type) return fail("message: untyped field");
  if (!field.array) return decode_fig_value(reader, *field.type, depth);
  auto count = reader.read_varuint32();
  if (!count) return std::unexpected(std::move(count.error()));
  if (!reader.have(*count)) return fail("message: array longer than the data");
  if (field.type->primitive == FieldType::Primitive::Byte) {
    if (!spend(reader, 1)) return fail(kTooManyValues);
    const auto start = reader.bytes.begin() + static_cast<std::ptrdiff_t>(reader.pos);
    reader.pos += *count;
    return FigValue::bytes(FigBytes(start, start + *count));
  }
  if (!spend(reader, *count)) return fail(kTooManyValues);
  if (depth == 0 && reader.watch != nullptr && field.type->primitive == FieldType::Primitive::Def &&
      reader.watch->follows(field, *count))
    return decode_followed_array(reader, *field.type, *count, depth);
  // Only the root's own fields are split: a part decodes its elements
  // one after another.
  if (depth == 0 && reader.part_bytes != 0 && field.type->primitive == FieldType::Primitive::Def &&
      (reader.source != nullptr || reader.left() / 2 >= reader.part_bytes)) {
    if (auto items = decode_array_in_parts(reader, *field.type, *count, depth))
      return FigValue::array(std::move(*items));
  }
  FigArray items;
  items.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto value = decode_fig_value(reader, *field.type, depth);
    if (!value) return std::unexpected(std::move(value.error()));
    items.push_back(std::move(*value));
  }
  return FigValue::array(std::move(items));
}

std::expected<FigValue, std::string> decode_fig_value(FigReader& reader, const FigFieldType& type,
                                                      std::size_t depth) {
  using P = FieldType::Primitive;
  switch (type.primitive) {
    case P::Bool: {
      auto b = reader.read_byte();
      if (!b) return std::unexpected(std::move(b.error()));
      return FigValue::boolean(*b != 0);
    }
    case P::Byte: {
      auto b = reader.read_byte();
      if (!b) return std::unexpected(std::move(b.error()));
      return FigValue::unsigned_integer(*b);
    }
    case P::Int: {
      auto v = reader.read_varuint32();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::integer(read_zigzag(*v));
    }
    case P::Uint: {
      auto v = reader.read_varuint32();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::unsigned_integer(*v);
    }
    case P::Float: {
      auto v = reader.read_fig_float();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::raw_float(*v);
    }
    case P::Str: {
      auto v = reader.read_fig_string();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::text(std::move(*v));
    }
    case P::Int64: {
      auto v = reader.read_varuint64();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::integer(read_zigzag(*v));
    }
    case P::Uint64: {
      auto v = reader.read_varuint64();
      if (!v) return std::unexpected(std::move(v.error()));
      return FigValue::unsigned_integer(*v);
    }
    case P::Def:
      return decode_fig_message(reader, type.def, depth + 1);
  }
  return fail("message: untyped field");
}

}  // namespace sketvane::format
