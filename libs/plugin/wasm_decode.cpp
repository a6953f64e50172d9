// One forward pass over a WebAssembly binary that decodes, validates (an
// operand-type stack and a control stack, as the format's validation
// algorithm describes) and emits the interpreter's code at once. Every
// count and size is compared with the bytes left before anything is
// reserved for it, so a declared count never sizes an allocation on its own.

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "plugin/wasm_module_p.hpp"

namespace sketvane::plugin::wasm {
namespace {

// Thrown inside the decoder only; decode_module turns it into its error.
struct DecodeError {
  // The complete message with its byte position; decode_module hands it on unchanged.
  std::string text;
};

// These texts are shared because one feature can turn up in several places. SIMD, for example, is
// refused as value type 0x7B, as a block type and as opcode prefix 0xFD.
constexpr std::string_view kNoSimd = "SIMD instructions and types are not supported";
constexpr std::string_view kNoThreads = "threads (shared memories and atomic instructions) are not supported";
constexpr std::string_view kNoExceptions = "exception handling is not supported";
constexpr std::string_view kNoTailCalls = "tail calls are not supported";
constexpr std::string_view kNoMemory64 = "64-bit memories and tables are not supported";
constexpr std::string_view kNoGc = "typed function references and garbage-collected types are not supported";
constexpr std::string_view kNoMultiMemory = "more than one memory is not supported";

// A cursor over the bytes with a movable end. Reads stop at `end_` and not at the end of the
// input, so while a section or a function body is being decoded nothing can read into what follows
// it.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes), end_(bytes.size()) {}

  [[noreturn]] void fail(std::string_view what) const { throw DecodeError{fmt::format("{} at byte {}", what, pos_)}; }
  // Used when the position to report is the start of an item and the cursor has already moved past
  // it.
  [[noreturn]] void fail_at(std::size_t at, std::string_view what) const {
    throw DecodeError{fmt::format("{} at byte {}", what, at)};
  }

  std::size_t pos() const { return pos_; }
  std::size_t end() const { return end_; }
  std::size_t left() const { return end_ - pos_; }
  bool at_end() const { return pos_ >= end_; }
  // Callers narrow the end to a section or body and must put the outer end back afterwards. No
  // check is made here; they compare the size with left() first.
  void set_end(std::size_t end) { end_ = end; }
  // Back to a byte already read (a block type re-reads the byte it peeked).
  void seek(std::size_t at) { pos_ = at; }

  std::uint8_t u8() {
    if (pos_ >= end_) fail("unexpected end");
    return bytes_[pos_++];
  }

  // Reads an unsigned LEB128 number: seven bits a byte, lowest group first, with the top bit
  // saying that more follow. E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. Padded
  // encodings are accepted as long as they stay within the byte limit for `bits`.
  std::uint64_t uleb(unsigned bits) {
    const unsigned max_bytes = (bits + 6) / 7;
    std::uint64_t value = 0;
    for (unsigned i = 0;; ++i) {
      const std::uint8_t byte = u8();
      const std::uint64_t group = byte & 0x7F;
      if (i + 1 == max_bytes) {
        if (byte & 0x80) fail("integer representation too long");
        // The last permitted byte has fewer than seven useful bits. For 32 bits that is the fifth
        // byte, with room for 32 - 28 = 4, so a group above 0x0F is refused instead of losing its
        // high bits in the shift.
        const unsigned room = bits - 7 * i;
        if (room < 7 && (group >> room) != 0) fail("integer too large");
        return value | (group << (7 * i));
      }
      value |= group << (7 * i);
      if (!(byte & 0x80)) return value;
    }
  }

  // The signed counterpart of uleb: bit 0x40 of the final byte is the sign and is copied into all
  // higher bits. The single byte 7F has it set, so the value 0x7F is filled up from bit 7 and
  // becomes -1.
  std::int64_t sleb(unsigned bits) {
    const unsigned max_bytes = (bits + 6) / 7;
    std::uint64_t value = 0;
    for (unsigned i = 0;; ++i) {
      const std::uint8_t byte = u8();
      const std::uint64_t group = byte & 0x7F;
      const unsigned shift = 7 * i;
      if (i + 1 == max_bytes) {
        if (byte & 0x80) fail("integer representation too long");
        const unsigned room = bits - shift;  // 1..7 bits of value in this byte
        if (room < 7) {
          // In the last byte the sign bit and the unused bits above it must agree. For 32 bits
          // room is 4 and the mask is 0x78: a group of 0x07 or 0x78 passes, 0x08 does not.
          const std::uint64_t sign_bits = (0x7Fu << (room - 1)) & 0x7F;
          if ((group & sign_bits) != 0 && (group & sign_bits) != sign_bits) fail("integer too large");
        }
        value |= group << shift;
        // A shift by 64 or more is undefined in C++, hence the test. In the tenth byte of a 64-bit
        // number shift is 63 and there is nothing left to fill.
        if (shift + 7 < 64 && (byte & 0x40)) value |= ~std::uint64_t{0} << (shift + 7);
        return static_cast<std::int64_t>(value);
      }
      value |= group << shift;
      if (!(byte & 0x80)) {
        if (shift + 7 < 64 && (byte & 0x40)) value |= ~std::uint64_t{0} << (shift + 7);
        return static_cast<std::int64_t>(value);
      }
    }
  }

  std::uint32_t u32() { return static_cast<std::uint32_t>(uleb(32)); }

  // A count of things that take at least `min_size` bytes each: checked
  // against the bytes left, so reserving for it is safe.
  std::uint32_t count(std::size_t min_size = 1) {
    const std::size_t at = pos_;
    const std::uint32_t n = u32();
    // The product is taken in 64 bits so that it cannot wrap. With 500 bytes left, a count of 200
    // items of at least 3 bytes needs 600 and is refused.
    if (static_cast<std::uint64_t>(n) * min_size > left()) fail_at(at, "count is larger than the bytes left");
    return n;
  }

  std::span<const std::uint8_t> take(std::size_t n) {
    // Comparing with left() avoids computing `pos_ + n`, which might overflow.
    if (n > left()) fail("unexpected end");
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  std::string name() {
    // The length is a byte count, not a character count, so the default minimum of one byte per
    // item bounds the string too.
    const std::uint32_t n = count();
    auto raw = take(n);
    std::string text(reinterpret_cast<const char*>(raw.data()), raw.size());
    if (!base::utf8::is_valid(text)) fail("name is not valid UTF-8");
    return text;
  }

  std::uint32_t fixed32() {
    auto raw = take(4);
    std::uint32_t v;
    std::memcpy(&v, raw.data(), 4);
    return v;
  }
  std::uint64_t fixed64() {
    auto raw = take(8);
    std::uint64_t v;
    std::memcpy(&v, raw.data(), 8);
    return v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Accepts the four number types and the two plain reference types. Bytes belonging to known
// extensions are told apart from invalid ones, so that the user reads which feature is
// unsupported.
ValType read_valtype(Reader& r) {
  const std::size_t at = r.pos();
  const std::uint8_t b = r.u8();
  switch (b) {
    case 0x7F: case 0x7E: case 0x7D: case 0x7C: case 0x70: case 0x6F: return static_cast<ValType>(b);
    case 0x7B: r.fail_at(at, kNoSimd);
    case 0x69: r.fail_at(at, kNoExceptions);
    case 0x63: case 0x64: case 0x6E: case 0x6D: case 0x6C: case 0x6B: case 0x6A: case 0x71: case 0x72:
    case 0x73: case 0x74: r.fail_at(at, kNoGc);
    default: r.fail_at(at, "invalid value type");
  }
}

ValType read_reftype(Reader& r) {
  const std::size_t at = r.pos();
  const ValType t = read_valtype(r);
  if (!is_ref(t)) r.fail_at(at, "expected a reference type");
  return t;
}

// Reads a minimum and, if bit 0 of the flags is set, a maximum. Both are held to `max_allowed`,
// and the maximum may not be below the minimum; an absent maximum stays empty.
SizeLimits read_limits(Reader& r, std::uint64_t max_allowed, std::string_view what) {
  const std::size_t at = r.pos();
  const std::uint8_t flags = r.u8();
  // The shared and 64-bit forms are picked out before the general check so that they get their own
  // messages. After these lines flags is 0 or 1.
  if (flags == 0x02 || flags == 0x03) r.fail_at(at, kNoThreads);
  if (flags >= 0x04 && flags <= 0x07) r.fail_at(at, kNoMemory64);
  if (flags > 0x01) r.fail_at(at, "invalid limits flags");
  SizeLimits limits;
  limits.min = r.u32();
  if (flags & 1) limits.max = r.u32();
  if (limits.min > max_allowed) r.fail_at(at, fmt::format("{} minimum is larger than {}", what, max_allowed));
  if (limits.max) {
    if (*limits.max > max_allowed) r.fail_at(at, fmt::format("{} maximum is larger than {}", what, max_allowed));
    if (*limits.max < limits.min) r.fail_at(at, fmt::format("{} maximum is smaller than its minimum", what));
  }
  return limits;
}

// 65536 pages of 64 KiB make 4 GiB, all that a 32-bit address can reach.
constexpr std::uint64_t kMaxPages = 65536;

TableType read_table_type(Reader& r) {
  TableType t;
  t.elem = read_reftype(r);
  // A u32 cannot exceed this bound, so for tables only the check of the maximum against the
  // minimum can fail.
  t.limits = read_limits(r, 0xFFFFFFFFu, "table");
  return t;
}

GlobalType read_global_type(Reader& r) {
  GlobalType g;
  g.type = read_valtype(r);
  const std::size_t at = r.pos();
  const std::uint8_t m = r.u8();
  if (m > 1) r.fail_at(at, "invalid global mutability");
  g.mutable_ = m == 1;
  return g;
}

// Single value types as block results, kept where a span can point at them.
constexpr ValType kSingle[] = {ValType::I32, ValType::I64, ValType::F32, ValType::F64, ValType::FuncRef,
                               ValType::ExternRef};
// Block results are kept as spans, so a lone type needs storage that outlives the block. The
// returned span points into the static array; a type that is not in it gives an empty span.
std::span<const ValType> single(ValType t) {
  for (const ValType& s : kSingle)
    if (s == t) return {&s, 1};
  return {};
}

// Unknown is what a pop yields in code that cannot be reached, and it fits every type in either
// position.
bool matches(ValType actual, ValType expected) {
  return actual == expected || actual == ValType::Unknown || expected == ValType::Unknown;
}

std::string_view type_name(ValType t) {
  switch (t) {
    case ValType::I32: return "i32";
    case ValType::I64: return "i64";
    case ValType::F32: return "f32";
    case ValType::F64: return "f64";
    case ValType::FuncRef: return "funcref";
    case ValType::ExternRef: return "externref";
    case ValType::Unknown: return "any";
  }
  return "?";
}

// Decodes the sections in order into one Module. Later sections depend on earlier ones: bodies
// look up types, functions, tables, memories and globals by index, so those vectors have to be
// complete before read_code starts. An error at any depth leaves by exception, and the object is
// used for a single run().
class ModuleDecoder {
 public:
  ModuleDecoder(std::span<const std::uint8_t> bytes, const DecodeCaps& caps) : r_(bytes), caps_(caps) {}

  Module run() {
    // The bytes 00 61 73 6D read as a little-endian number. The length test comes first so that a
    // short input also gets the "bad magic" message.
    if (r_.left() < 4 || r_.fixed32() != 0x6D736100u) r_.fail_at(0, "not a WebAssembly binary (bad magic)");
    if (r_.left() < 4) r_.fail("unexpected end");
    const std::size_t vat = r_.pos();
    const std::uint32_t version = r_.fixed32();
    if (version != 1) r_.fail_at(vat, fmt::format("unsupported binary version {}", version));
    int last_rank = 0;
    while (!r_.at_end()) {
      const std::size_t at = r_.pos();
      const std::uint8_t id = r_.u8();
      const std::uint32_t size = r_.u32();
      if (size > r_.left()) r_.fail_at(at, "section runs past the end");
      const std::size_t section_end = r_.pos() + size;
      const std::size_t outer_end = r_.end();
      // From here on the section's contents see the section's end as the end of input, which also
      // makes count() compare with the section's remaining bytes.
      r_.set_end(section_end);
      // Custom sections have id 0 and may stand anywhere and repeat, so they take no part in the
      // order check.
      if (id != 0) {
        const int rank = section_rank(id, at);
        // A strictly rising rank rules out both wrong order and repetition; each reader may
        // therefore assume that it runs at most once.
        if (rank <= last_rank) r_.fail_at(at, "section out of order or repeated");
        last_rank = rank;
      }
      read_section(id);
      if (r_.pos() != section_end) r_.fail("section size does not match its contents");
      r_.set_end(outer_end);
    }
    // Catches functions declared without a code section. When there is a code section, read_code
    // has compared the two counts itself.
    if (m_.functions.size() + m_.imported_funcs != m_.func_types.size())
      r_.fail("function and code sections have different lengths");
    // Without a data section there are no segments, so the only count accepted here is 0. When the
    // section exists, read_datas does the comparison.
    if (data_count_ && *data_count_ != m_.datas.size() && !saw_data_)
      r_.fail("data count section does not match the data section");
    return std::move(m_);
  }

 private:
  // Gives a section's place in the required order, which is not its id. Data count (12) comes
  // before code (10), because bodies refer to data segments by index before the data section has
  // been read.
  int section_rank(std::uint8_t id, std::size_t at) {
    switch (id) {
      case 1: return 1;
      case 2: return 2;
      case 3: return 3;
      case 4: return 4;
      case 5: return 5;
      // Tags would stand between memories and globals; rank 6 is left out for them.
      case 13: r_.fail_at(at, kNoExceptions);
      case 6: return 7;
      case 7: return 8;
      case 8: return 9;
      case 9: return 10;
      case 12: return 11;
      case 10: return 12;
      case 11: return 13;
      default: r_.fail_at(at, fmt::format("unknown section id {}", id));
    }
  }

  void read_section(std::uint8_t id) {
    switch (id) {
      // Only the name of a custom section is checked. The rest is skipped unread, so unknown
      // contents do no harm to an otherwise valid module.
      case 0: r_.name(); r_.take(r_.left()); return;
      case 1: return read_types();
      case 2: return read_imports();
      case 3: return read_functions();
      case 4: return read_tables();
      case 5: return read_memories();
      case 6: return read_globals();
      case 7: return read_exports();
      case 8: return read_start();
      case 9: return read_elems();
      case 12: data_count_ = r_.u32(); return;
      case 10: return read_code();
      case 11: return read_datas();
    }
  }

  // Three bytes is the smallest function type: the form byte and two empty counts.
  void read_types() {
    const std::uint32_t n = r_.count(3);
    m_.types.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = r_.pos();
      const std::uint8_t form = r_.u8();
      if (form == 0x5E || form == 0x5F || form == 0x4E || form == 0x50 || form == 0x4F) r_.fail_at(at, kNoGc);
      if (form != 0x60) r_.fail_at(at, "invalid function type form");
      FuncType t;
      const std::uint32_t np = r_.count();
      t.params.reserve(np);
      for (std::uint32_t k = 0; k < np; ++k) t.params.push_back(read_valtype(r_));
      const std::uint32_t nr = r_.count();
      t.results.reserve(nr);
      for (std::uint32_t k = 0; k < nr; ++k) t.results.push_back(read_valtype(r_));
      // Two types with equal parameters and results get the same canonical index, that of the
      // first one. If types 0 and 3 are both (i32) -> i32, entry 3 holds 0. Indirect calls are
      // emitted with this index, so equal signatures match however they were numbered.
      std::uint32_t canonical = i;
      for (std::uint32_t k = 0; k < i; ++k)
        if (m_.types[k] == t) {
          canonical = k;
          break;
        }
      m_.types.push_back(std::move(t));
      m_.canonical_type.push_back(canonical);
    }
  }

  std::uint32_t type_index() {
    const std::size_t at = r_.pos();
    const std::uint32_t t = r_.u32();
    if (t >= m_.types.size()) r_.fail_at(at, "type index out of range");
    return t;
  }

  void read_imports() {
    const std::uint32_t n = r_.count(4);
    m_.imports.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      Import imp;
      imp.module = r_.name();
      imp.name = r_.name();
      const std::size_t at = r_.pos();
      const std::uint8_t kind = r_.u8();
      switch (kind) {
        case 0:
          imp.kind = ExternKind::Func;
          imp.type_index = type_index();
          // Imports go into the same vectors as the module's own definitions, and earlier. That
          // gives them the lowest indices, as the format's index spaces require, and the
          // `imported_` counters mark where the own definitions begin.
          m_.func_types.push_back(imp.type_index);
          ++m_.imported_funcs;
          break;
        case 1:
          imp.kind = ExternKind::Table;
          imp.table = read_table_type(r_);
          m_.tables.push_back(imp.table);
          ++m_.imported_tables;
          break;
        case 2:
          imp.kind = ExternKind::Memory;
          imp.memory = read_limits(r_, kMaxPages, "memory");
          // The vector holds imported and defined memories alike, so an import followed by a
          // definition is refused in read_memories as well.
          if (!m_.memories.empty()) r_.fail_at(at, kNoMultiMemory);
          m_.memories.push_back(imp.memory);
          ++m_.imported_memories;
          break;
        case 3:
          imp.kind = ExternKind::Global;
          imp.global = read_global_type(r_);
          m_.global_types.push_back(imp.global);
          ++m_.imported_globals;
          break;
        case 4: r_.fail_at(at, kNoExceptions);
        default: r_.fail_at(at, "invalid import kind");
      }
      m_.imports.push_back(std::move(imp));
    }
  }

  void read_functions() {
    const std::uint32_t n = r_.count();
    // Remembered for read_code. It stays 0 without a function section, in which case only an empty
    // code section is accepted.
    declared_funcs_ = n;
    m_.func_types.reserve(m_.func_types.size() + n);
    for (std::uint32_t i = 0; i < n; ++i) m_.func_types.push_back(type_index());
  }

  void read_tables() {
    const std::uint32_t n = r_.count(3);
    for (std::uint32_t i = 0; i < n; ++i) m_.tables.push_back(read_table_type(r_));
  }

  void read_memories() {
    const std::uint32_t n = r_.count(2);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = r_.pos();
      SizeLimits l = read_limits(r_, kMaxPages, "memory");
      if (!m_.memories.empty()) r_.fail_at(at, kNoMultiMemory);
      m_.memories.push_back(l);
    }
  }

  // A constant expression of the given type, ended by `end`.
  ConstExpr const_expr(ValType expected) {
    // Kept for the type and length errors below, which concern the expression as a whole.
    const std::size_t at = r_.pos();
    ConstExpr e;
    ValType got = ValType::Unknown;
    const std::uint8_t op = r_.u8();
    switch (op) {
      // The cast to 32 bits drops the sign extension: i32.const -1 is stored as
      // 0x00000000FFFFFFFF, so the upper half of an i32 value is zero.
      case 0x41: e.value = static_cast<std::uint32_t>(r_.sleb(32)); got = ValType::I32; break;
      case 0x42: e.value = static_cast<std::uint64_t>(r_.sleb(64)); got = ValType::I64; break;
      case 0x43: e.value = r_.fixed32(); got = ValType::F32; break;
      case 0x44: e.value = r_.fixed64(); got = ValType::F64; break;
      case 0xD0: e.kind = ConstExpr::Kind::RefNull; got = read_reftype(r_); break;
      case 0xD2: {
        e.kind = ConstExpr::Kind::RefFunc;
        const std::size_t fat = r_.pos();
        e.value = r_.u32();
        if (e.value >= m_.func_types.size()) r_.fail_at(fat, "function index out of range");
        declare_ref(static_cast<std::uint32_t>(e.value));
        got = ValType::FuncRef;
        break;
      }
      case 0x23: {
        e.kind = ConstExpr::Kind::GlobalGet;
        const std::size_t gat = r_.pos();
        e.value = r_.u32();
        // Globals defined in this module are excluded, so an initializer does not depend on the
        // order in which they are set up.
        if (e.value >= m_.imported_globals)
          r_.fail_at(gat, "a constant expression may only read imported globals");
        const GlobalType& g = m_.global_types[e.value];
        if (g.mutable_) r_.fail_at(gat, "a constant expression may not read a mutable global");
        got = g.type;
        break;
      }
      default: r_.fail_at(at, "invalid constant expression");
    }
    if (got != expected) r_.fail_at(at, fmt::format("constant expression has type {}, expected {}",
                                                    type_name(got), type_name(expected)));
    // Exactly one instruction is read, so anything but `end` here means a longer expression.
    if (r_.u8() != 0x0B) r_.fail_at(at, "constant expression must be one instruction and end");
    return e;
  }

  // Marks a function as one that `ref.func` may name inside a body. The caller must have checked
  // the index. The vector grows on first use, so a module that declares nothing leaves it empty.
  void declare_ref(std::uint32_t func) {
    if (declared_.size() < m_.func_types.size()) declared_.resize(m_.func_types.size(), false);
    declared_[func] = true;
  }

  void read_globals() {
    const std::uint32_t n = r_.count(4);
    m_.globals.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      Global g;
      g.type = read_global_type(r_);
      g.init = const_expr(g.type.type);
      m_.global_types.push_back(g.type);
      m_.globals.push_back(g);
    }
  }

  void read_exports() {
    const std::uint32_t n = r_.count(3);
    m_.exports.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = r_.pos();
      Export e;
      e.name = r_.name();
      const std::uint8_t kind = r_.u8();
      e.index = r_.u32();
      // Index spaces include the imports, so an imported item can be exported again. `limit` is
      // the size of the space chosen by the kind, and an empty space refuses index 0.
      std::size_t limit = 0;
      switch (kind) {
        case 0: limit = m_.func_types.size(); break;
        case 1: limit = m_.tables.size(); break;
        case 2: limit = m_.memories.size(); break;
        case 3: limit = m_.global_types.size(); break;
        case 4: r_.fail_at(at, kNoExceptions);
        default: r_.fail_at(at, "invalid export kind");
      }
      if (e.index >= limit) r_.fail_at(at, "export index out of range");
      // Only kinds 0 to 3 get past the switch, which makes the cast valid.
      e.kind = static_cast<ExternKind>(kind);
      if (e.kind == ExternKind::Func) declare_ref(e.index);
      for (const Export& other : m_.exports)
        if (other.name == e.name) r_.fail_at(at, "duplicate export name");
      m_.exports.push_back(std::move(e));
    }
  }

  void read_start() {
    const std::size_t at = r_.pos();
    const std::uint32_t f = r_.u32();
    if (f >= m_.func_types.size()) r_.fail_at(at, "start function index out of range");
    const FuncType& t = m_.func_type(f);
    if (!t.params.empty() || !t.results.empty()) r_.fail_at(at, "start function must take and return nothing");
    m_.start = f;
  }

  // Three flag bits select among eight layouts. Bit 0 means that the segment is not active; bit 1
  // means an explicit table for an active segment and declarative for the others; bit 2 means that
  // items are expressions and not function indices. Flags 5 (binary 101) is thus a passive segment
  // of expressions.
  void read_elems() {
    const std::uint32_t n = r_.count(2);
    m_.elems.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = r_.pos();
      const std::uint32_t flags = r_.u32();
      if (flags > 7) r_.fail_at(at, "invalid element segment flags");
      ElemSegment s;
      const bool passive_or_declarative = flags & 1;
      const bool explicit_table = flags & 2;
      const bool exprs = flags & 4;
      s.mode = !passive_or_declarative ? ElemSegment::Mode::Active
               : explicit_table        ? ElemSegment::Mode::Declarative
                                       : ElemSegment::Mode::Passive;
      if (s.mode == ElemSegment::Mode::Active) {
        if (explicit_table) s.table = r_.u32();
        if (s.table >= m_.tables.size()) r_.fail_at(at, "element segment table index out of range");
        s.offset = const_expr(ValType::I32);
      }
      // Only flags 0 and 4 omit the type or kind byte. In the other layouts it is a reference type
      // before expressions and a kind byte, which must be 0, before function indices.
      if (passive_or_declarative || explicit_table) {
        if (exprs) {
          s.type = read_reftype(r_);
        } else if (r_.u8() != 0x00) {
          r_.fail_at(at, "invalid element kind");
        }
      }
      const std::uint32_t count = r_.count();
      s.items.reserve(count);
      for (std::uint32_t k = 0; k < count; ++k) {
        if (exprs) {
          s.items.push_back(const_expr(s.type));
          continue;
        }
        const std::size_t fat = r_.pos();
        const std::uint32_t f = r_.u32();
        if (f >= m_.func_types.size()) r_.fail_at(fat, "function index out of range");
        // Being listed in a segment is enough for `ref.func`, and this holds for declarative
        // segments too.
        declare_ref(f);
        // Plain indices are stored as RefFunc expressions, so both layouts end up in the same
        // form.
        s.items.push_back(ConstExpr{ConstExpr::Kind::RefFunc, f});
      }
      // Checked after the items, when the segment's type is settled.
      if (s.mode == ElemSegment::Mode::Active && m_.tables[s.table].elem != s.type)
        r_.fail_at(at, "element segment type does not match its table");
      m_.elems.push_back(std::move(s));
    }
  }

  void read_datas() {
    saw_data_ = true;
    const std::size_t at = r_.pos();
    const std::uint32_t n = r_.count(2);
    // Bodies were checked against the announced count, so a different number here would leave
    // their data indices unproven.
    if (data_count_ && *data_count_ != n) r_.fail_at(at, "data count section does not match the data section");
    m_.datas.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t sat = r_.pos();
      const std::uint32_t flags = r_.u32();
      DataSegment d;
      if (flags > 2) r_.fail_at(sat, "invalid data segment flags");
      if (flags == 2 && r_.u32() != 0) r_.fail_at(sat, kNoMultiMemory);
      // Flags 0 and 2 are active segments with an offset, 2 also naming memory 0; flags 1 is
      // passive and needs no memory.
      if (flags != 1) {
        if (m_.memories.empty()) r_.fail_at(sat, "data segment without a memory");
        d.active = true;
        d.offset = const_expr(ValType::I32);
      }
      const std::uint32_t size = r_.count();
      auto bytes = r_.take(size);
      d.bytes.assign(bytes.begin(), bytes.end());
      m_.datas.push_back(std::move(d));
    }
  }

  void read_code() {
    const std::size_t at = r_.pos();
    const std::uint32_t n = r_.count();
    // Bodies are matched to their types by position alone, so the counts must be equal before the
    // first body is read.
    if (n != declared_funcs_) r_.fail_at(at, "function and code sections have different lengths");
    m_.functions.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t size = r_.u32();
      if (size > r_.left()) r_.fail("function body runs past the end");
      const std::size_t body_end = r_.pos() + size;
      const std::size_t outer_end = r_.end();
      // A body cannot read into the next one, and the check after read_body makes sure that it has
      // used all of its bytes.
      r_.set_end(body_end);
      // Body i belongs to function `imported_funcs + i`, because imported functions have no body.
      m_.functions.push_back(read_body(m_.imported_funcs + i));
      if (r_.pos() != body_end) r_.fail("function body size does not match its code");
      r_.set_end(outer_end);
    }
  }

  // ---- function bodies --------------------------------------------------

  struct Ctrl {
    std::uint8_t kind = 0;  // 0 block, 1 loop, 2 if, 3 else, 4 function
    std::span<const ValType> params;
    std::span<const ValType> results;
    // Size of the operand stack below the block's parameters. Code inside the block may not pop
    // below it, and branches to the block unwind to it.
    std::size_t height = 0;
    // Set after an instruction that does not fall through, until the block ends or its else
    // begins.
    bool unreachable = false;
    std::uint32_t start_pc = 0;
    // Position of the `if`'s conditional jump, whose target is not known until else or end.
    // UINT32_MAX means that nothing is waiting.
    std::uint32_t else_fixup = UINT32_MAX;
    // Positions of forward jumps to this block's end; all are patched together when `end` is read.
    std::vector<std::uint32_t> fixups;
    // A branch to a loop goes back to its start and so carries the parameters; a branch to another
    // block leaves it and carries the results.
    std::span<const ValType> label_types() const { return kind == 1 ? params : results; }
  };

  // The highest value seen becomes the function's `max_stack_height`, so pushes have to come
  // through here to be counted.
  void push(ValType t) {
    vals_.push_back(t);
    if (vals_.size() > caps_.max_operand_height) r_.fail("function needs too deep an operand stack");
    max_height_ = std::max<std::size_t>(max_height_, vals_.size());
  }

  ValType pop() {
    Ctrl& c = ctrl_.back();
    // Only the current block's own values may be popped. After an unconditional branch the stack
    // is treated as having an endless supply of Unknown below what was pushed since.
    if (vals_.size() == c.height) {
      if (c.unreachable) return ValType::Unknown;
      r_.fail_at(op_at_, "type mismatch: the operand stack is empty");
    }
    const ValType t = vals_.back();
    vals_.pop_back();
    return t;
  }

  ValType pop(ValType expected) {
    const ValType actual = pop();
    if (!matches(actual, expected))
      r_.fail_at(op_at_, fmt::format("type mismatch: expected {}, got {}", type_name(expected), type_name(actual)));
    return actual == ValType::Unknown ? expected : actual;
  }

  void pop_all(std::span<const ValType> types) {
    // The last type is on top of the stack, so the list is popped from its end.
    for (std::size_t i = types.size(); i-- > 0;) pop(types[i]);
  }
  void push_all(std::span<const ValType> types) {
    for (ValType t : types) push(t);
  }

  void push_ctrl(std::uint8_t kind, std::span<const ValType> params, std::span<const ValType> results) {
    if (ctrl_.size() >= caps_.max_control_depth) r_.fail_at(op_at_, "blocks are nested too deeply");
    Ctrl c;
    c.kind = kind;
    c.params = params;
    c.results = results;
    // The caller has already popped the parameters, so the height lies below them; they are pushed
    // again at the end as the block's first values.
    c.height = vals_.size();
    // No instruction is emitted for entering a block or loop. A loop's start is simply the
    // position of the next instruction.
    c.start_pc = static_cast<std::uint32_t>(code_->size());
    ctrl_.push_back(std::move(c));
    push_all(params);
  }

  // Drops the values the current block has pushed, as the code after the branch is never executed.
  // That code is still validated and emitted.
  void set_unreachable() {
    Ctrl& c = ctrl_.back();
    vals_.resize(c.height);
    c.unreachable = true;
  }

  void emit(std::uint16_t op, std::uint32_t a = 0, std::uint64_t b = 0) { code_->push_back(Instr{op, a, b}); }

  // A branch to label `depth`: the target, the values it carries and the
  // height it unwinds to; a forward target is patched at the block's end.
  void emit_branch(std::uint16_t op, std::uint32_t depth) {
    // Depth 0 is the innermost block, the last entry of the control stack.
    Ctrl& target = ctrl_[ctrl_.size() - 1 - depth];
    // Two numbers share the operand: the count of carried values in the upper half and the height
    // in the lower. One value and height 3 give 0x0000000100000003.
    const std::uint64_t b = (static_cast<std::uint64_t>(target.label_types().size()) << 32) |
                            static_cast<std::uint32_t>(target.height);
    // A loop's target lies behind and is already known, so no patching is needed.
    if (target.kind == 1) {
      emit(op, target.start_pc, b);
      return;
    }
    // Recorded before the emit, while the code size is still the index of the instruction to be
    // patched.
    target.fixups.push_back(static_cast<std::uint32_t>(code_->size()));
    emit(op, 0, b);
  }

  std::uint32_t label(std::uint32_t* depth_out = nullptr) {
    const std::size_t at = r_.pos();
    const std::uint32_t d = r_.u32();
    // The function itself is the outermost entry, so a branch may name it, which acts as a return;
    // anything beyond is refused.
    if (d >= ctrl_.size()) r_.fail_at(at, "branch depth out of range");
    if (depth_out) *depth_out = d;
    return d;
  }

  // A block type is the empty type 0x40, a single result type, or an index into the types. The
  // spans returned point at static storage or into the finished type section, so they remain valid
  // while the bodies are decoded.
  void block_type(std::span<const ValType>& params, std::span<const ValType>& results) {
    const std::size_t at = r_.pos();
    const std::uint8_t b = r_.u8();
    params = {};
    results = {};
    if (b == 0x40) return;
    if (b == 0x7F || b == 0x7E || b == 0x7D || b == 0x7C || b == 0x70 || b == 0x6F) {
      results = single(static_cast<ValType>(b));
      return;
    }
    if (b == 0x7B) r_.fail_at(at, kNoSimd);
    if (b == 0x69) r_.fail_at(at, kNoExceptions);
    if (b == 0x63 || b == 0x64 || (b >= 0x6A && b <= 0x6E) || (b >= 0x71 && b <= 0x74)) r_.fail_at(at, kNoGc);
    // A type index as a signed 33-bit number; re-read from its first byte.
    r_.seek(at);
    // Index 64 is written C0 00, as the single byte 40 would mean -64 and is used for the empty
    // type. The 33rd bit leaves room for the sign above a full 32-bit index.
    const std::int64_t idx = r_.sleb(33);
    if (idx < 0 || static_cast<std::uint64_t>(idx) >= m_.types.size()) r_.fail_at(at, "invalid block type");
    const FuncType& t = m_.types[static_cast<std::size_t>(idx)];
    params = t.params;
    results = t.results;
  }

  void need_memory() {
    if (m_.memories.empty()) r_.fail_at(op_at_, "memory instruction without a memory");
  }

  // Alignment is given as a power of two and serves only as a hint, so it is checked and dropped.
  // The offset goes to `offset_`, which load() and store() read right after this call.
  void memarg(std::uint32_t natural_log2) {
    const std::size_t at = r_.pos();
    const std::uint32_t align = r_.u32();
    if (align & 0x40) r_.fail_at(at, kNoMultiMemory);
    if (align > natural_log2) r_.fail_at(at, "alignment is larger than natural");
    offset_ = r_.u32();
  }

  std::uint32_t table_index() {
    const std::size_t at = r_.pos();
    const std::uint32_t t = r_.u32();
    if (t >= m_.tables.size()) r_.fail_at(at, "table index out of range");
    return t;
  }

  void zero_byte() {
    const std::size_t at = r_.pos();
    if (r_.u8() != 0) r_.fail_at(at, kNoMultiMemory);
  }

  std::uint32_t data_index() {
    const std::size_t at = r_.pos();
    // The data section follows the code, so its size is not known yet; the announced count stands
    // in for it.
    if (!data_count_) r_.fail_at(at, "a data instruction needs the data count section");
    const std::uint32_t d = r_.u32();
    if (d >= *data_count_) r_.fail_at(at, "data segment index out of range");
    return d;
  }

  std::uint32_t elem_index() {
    const std::size_t at = r_.pos();
    const std::uint32_t e = r_.u32();
    if (e >= m_.elems.size()) r_.fail_at(at, "element segment index out of range");
    return e;
  }

  void unary(ValType in, ValType out, std::uint16_t op) {
    pop(in);
    push(out);
    emit(op);
  }
  void binary(ValType in, ValType out, std::uint16_t op) {
    pop(in);
    pop(in);
    push(out);
    emit(op);
  }

  // Validates one body and emits its code in the same pass. The per-body members are reset here
  // first, so no state carries over from the previous function.
  Function read_body(std::uint32_t func_index) {
    Function f;
    f.type_index = m_.func_types[func_index];
    const FuncType& type = m_.types[f.type_index];
    f.param_count = static_cast<std::uint32_t>(type.params.size());
    // Parameters are the first locals, so `local.get 0` reads the first parameter, if there is
    // one.
    locals_.assign(type.params.begin(), type.params.end());
    if (locals_.size() > caps_.max_locals) r_.fail("function has too many parameters");
    const std::uint32_t groups = r_.count(2);
    for (std::uint32_t g = 0; g < groups; ++g) {
      const std::size_t at = r_.pos();
      const std::uint32_t n = r_.u32();
      const ValType t = read_valtype(r_);
      // A group is a number and a type, so a few bytes can declare billions of locals. The bytes
      // left say nothing about that, which is why the cap is applied before the insert, with a
      // 64-bit sum.
      if (static_cast<std::uint64_t>(n) + locals_.size() > caps_.max_locals) r_.fail_at(at, "function has too many locals");
      locals_.insert(locals_.end(), n, t);
    }
    f.local_count = static_cast<std::uint32_t>(locals_.size()) - f.param_count;
    code_ = &f.code;
    vals_.clear();
    ctrl_.clear();
    max_height_ = 0;
    // The function is the outermost block. Its parameters live in the locals and are not on the
    // operand stack, so the list is empty. Its own `end` empties the control stack and stops the
    // loop below.
    push_ctrl(4, {}, type.results);
    while (!ctrl_.empty()) instruction();
    f.max_stack_height = static_cast<std::uint32_t>(max_height_);
    // The pointer refers to the local `f`, so it is cleared before `f` is returned.
    code_ = nullptr;
    return f;
  }

  // The opcode byte itself becomes the interpreter's opcode, with the offset as its operand; the
  // variants for narrow and signed loads differ only in that byte.
  void load(ValType t, std::uint32_t natural_log2, std::uint8_t op) {
    need_memory();
    memarg(natural_log2);
    pop(ValType::I32);
    push(t);
    emit(op, offset_);
  }
  void store(ValType t, std::uint32_t natural_log2, std::uint8_t op) {
    need_memory();
    memarg(natural_log2);
    // The value lies above the address, so it is popped first.
    pop(t);
    pop(ValType::I32);
    emit(op, offset_);
  }

  void instruction() {
    // Type errors are reported at the instruction, though its operands may have been read by then.
    op_at_ = r_.pos();
    const std::uint8_t op = r_.u8();
    using V = ValType;
    switch (op) {
      case 0x00: emit(kOpUnreachable); set_unreachable(); return;
      case 0x01: return;
      case 0x02: case 0x03: case 0x04: {
        std::span<const ValType> params, results;
        block_type(params, results);
        // The condition lies above the block's parameters and has to go first.
        if (op == 0x04) pop(V::I32);
        pop_all(params);
        if (op == 0x04) {
          push_ctrl(2, params, results);
          // For `if (result i32) 1 else 2 end` starting at 10, the conditional jump is at 10, the
          // first constant at 11, the jump over the else part at 12 and the second constant at 13.
          // Position 10 is patched to 13 at the else and position 12 to 14 at the end.
          ctrl_.back().else_fixup = static_cast<std::uint32_t>(code_->size());
          emit(kOpBrUnless);
          return;
        }
        push_ctrl(op == 0x02 ? 0 : 1, params, results);
        return;
      }
      case 0x05: {
        Ctrl& c = ctrl_.back();
        if (c.kind != 2) r_.fail_at(op_at_, "else without a matching if");
        pop_all(c.results);
        if (vals_.size() != c.height) r_.fail_at(op_at_, "type mismatch: values left on the stack at else");
        // The first arm has to jump over the second. Its stack holds exactly the results at the
        // block's height, so a plain jump without unwinding is enough.
        c.fixups.push_back(static_cast<std::uint32_t>(code_->size()));
        emit(kOpJump);
        (*code_)[c.else_fixup].a = static_cast<std::uint32_t>(code_->size());
        c.else_fixup = UINT32_MAX;
        // With kind 3 a second `else` is refused and the parameter check at `end` no longer
        // applies.
        c.kind = 3;
        // The second arm can be reached through the condition even if the first one ended in a
        // branch, so it starts afresh with the same parameters.
        c.unreachable = false;
        push_all(c.params);
        return;
      }
      case 0x0B: {
        Ctrl& c = ctrl_.back();
        pop_all(c.results);
        if (vals_.size() != c.height) r_.fail_at(op_at_, "type mismatch: values left on the stack at end");
        // When the condition is false, nothing runs and the parameters pass through as the
        // results, so the two lists must be equal.
        if (c.kind == 2 && !std::equal(c.params.begin(), c.params.end(), c.results.begin(), c.results.end()))
          r_.fail_at(op_at_, "type mismatch: an if without else must leave its parameters");
        const auto end_pc = static_cast<std::uint32_t>(code_->size());
        // Still waiting only if there was no else; the false case then continues right after the
        // block.
        if (c.else_fixup != UINT32_MAX) (*code_)[c.else_fixup].a = end_pc;
        for (std::uint32_t pc : c.fixups) (*code_)[pc].a = end_pc;
        // Copied out because pop_back destroys the entry that `c` refers to. The span's storage
        // lies elsewhere and stays valid.
        const std::span<const ValType> results = c.results;
        const bool function_end = c.kind == 4;
        ctrl_.pop_back();
        if (function_end) {
          // Branches to the function's label were patched to this position just above, so they all
          // end at this one return.
          emit(kOpReturn);
          return;
        }
        push_all(results);
        return;
      }
      case 0x0C: {
        const std::uint32_t d = label();
        pop_all(ctrl_[ctrl_.size() - 1 - d].label_types());
        emit_branch(kOpBr, d);
        set_unreachable();
        return;
      }
      case 0x0D: {
        const std::uint32_t d = label();
        pop(V::I32);
        const auto types = ctrl_[ctrl_.size() - 1 - d].label_types();
        // The values stay on the stack when the branch is not taken, so they are popped for the
        // check and pushed back.
        pop_all(types);
        push_all(types);
        emit_branch(kOpBrIf, d);
        return;
      }
      case 0x0E: {
        const std::uint32_t n = r_.count();
        std::vector<std::uint32_t> depths;
        depths.reserve(n + 1);
        // One label more than `n`: the last is the default target, used for an index that is out
        // of range.
        for (std::uint32_t i = 0; i <= n; ++i) depths.push_back(label());
        pop(V::I32);
        // The default target sets the number of values that every other target must carry.
        const std::size_t arity = ctrl_[ctrl_.size() - 1 - depths.back()].label_types().size();
        for (std::uint32_t i = 0; i < n; ++i) {
          const auto types = ctrl_[ctrl_.size() - 1 - depths[i]].label_types();
          if (types.size() != arity) r_.fail_at(op_at_, "br_table targets carry different numbers of values");
          std::vector<ValType> popped(types.size());
          for (std::size_t k = types.size(); k-- > 0;) popped[k] = pop(types[k]);
          push_all(popped);
        }
        pop_all(ctrl_[ctrl_.size() - 1 - depths.back()].label_types());
        // The table itself is emitted as `n + 1` ordinary branches right after this instruction,
        // the default last. Each gets its own target, value count and height, and forward ones are
        // patched like any other branch.
        emit(kOpBrTable, n);
        for (std::uint32_t d : depths) emit_branch(kOpBr, d);
        set_unreachable();
        return;
      }
      case 0x0F:
        pop_all(ctrl_.front().results);
        // A return is a branch to the outermost entry, so it needs no separate unwinding.
        emit_branch(kOpBr, static_cast<std::uint32_t>(ctrl_.size() - 1));
        set_unreachable();
        return;
      case 0x10: {
        const std::size_t at = r_.pos();
        const std::uint32_t f = r_.u32();
        if (f >= m_.func_types.size()) r_.fail_at(at, "function index out of range");
        const FuncType& t = m_.func_type(f);
        pop_all(t.params);
        push_all(t.results);
        emit(kOpCall, f);
        return;
      }
      case 0x11: {
        const std::uint32_t ti = type_index();
        const std::uint32_t table = table_index();
        if (m_.tables[table].elem != V::FuncRef) r_.fail_at(op_at_, "call_indirect needs a funcref table");
        pop(V::I32);
        const FuncType& t = m_.types[ti];
        pop_all(t.params);
        push_all(t.results);
        // The canonical index is emitted in place of the one in the binary, and the table goes
        // into the second operand.
        emit(kOpCallIndirect, m_.canonical_type[ti], table);
        return;
      }
      case 0x12: case 0x13: r_.fail_at(op_at_, kNoTailCalls);
      case 0x14: case 0x15: r_.fail_at(op_at_, kNoGc);
      case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x18: case 0x19: case 0x1F:
        r_.fail_at(op_at_, kNoExceptions);
      case 0x1A: pop(); emit(kOpDrop); return;
      case 0x1B: {
        pop(V::I32);
        const V t1 = pop();
        const V t2 = pop();
        // The untyped form exists only for numbers; references must use the form below that names
        // its type.
        if (is_ref(t1) || is_ref(t2)) r_.fail_at(op_at_, "select without a type needs numeric operands");
        if (!matches(t1, t2)) r_.fail_at(op_at_, "type mismatch: select operands differ");
        push(t1 == V::Unknown ? t2 : t1);
        emit(kOpSelect);
        return;
      }
      case 0x1C: {
        const std::size_t at = r_.pos();
        if (r_.u32() != 1) r_.fail_at(at, "select must name exactly one type");
        const V t = read_valtype(r_);
        pop(V::I32);
        pop(t);
        pop(t);
        push(t);
        emit(kOpSelect);
        return;
      }
      case 0x20: case 0x21: case 0x22: {
        const std::size_t at = r_.pos();
        const std::uint32_t i = r_.u32();
        if (i >= locals_.size()) r_.fail_at(at, "local index out of range");
        const V t = locals_[i];
        if (op == 0x20) {
          push(t);
          emit(kOpLocalGet, i);
        } else if (op == 0x21) {
          pop(t);
          emit(kOpLocalSet, i);
        } else {
          pop(t);
          push(t);
          emit(kOpLocalTee, i);
        }
        return;
      }
      case 0x23: case 0x24: {
        const std::size_t at = r_.pos();
        const std::uint32_t i = r_.u32();
        if (i >= m_.global_types.size()) r_.fail_at(at, "global index out of range");
        // Copied because only the type and the mutability are needed. Reading works for any
        // global, writing only for mutable ones.
        const GlobalType g = m_.global_types[i];
        if (op == 0x23) {
          push(g.type);
          emit(kOpGlobalGet, i);
          return;
        }
        if (!g.mutable_) r_.fail_at(at, "global.set of an immutable global");
        pop(g.type);
        emit(kOpGlobalSet, i);
        return;
      }
      case 0x25: {
        const std::uint32_t t = table_index();
        pop(V::I32);
        push(m_.tables[t].elem);
        emit(kOpTableGet, t);
        return;
      }
      case 0x26: {
        const std::uint32_t t = table_index();
        pop(m_.tables[t].elem);
        pop(V::I32);
        emit(kOpTableSet, t);
        return;
      }
      case 0x28: return load(V::I32, 2, op);
      case 0x29: return load(V::I64, 3, op);
      case 0x2A: return load(V::F32, 2, op);
      case 0x2B: return load(V::F64, 3, op);
      case 0x2C: case 0x2D: return load(V::I32, 0, op);
      case 0x2E: case 0x2F: return load(V::I32, 1, op);
      case 0x30: case 0x31: return load(V::I64, 0, op);
      case 0x32: case 0x33: return load(V::I64, 1, op);
      case 0x34: case 0x35: return load(V::I64, 2, op);
      case 0x36: return store(V::I32, 2, op);
      case 0x37: return store(V::I64, 3, op);
      case 0x38: return store(V::F32, 2, op);
      case 0x39: return store(V::F64, 3, op);
      case 0x3A: return store(V::I32, 0, op);
      case 0x3B: return store(V::I32, 1, op);
      case 0x3C: return store(V::I64, 0, op);
      case 0x3D: return store(V::I64, 1, op);
      case 0x3E: return store(V::I64, 2, op);
      case 0x3F: need_memory(); zero_byte(); push(V::I32); emit(op); return;
      case 0x40: need_memory(); zero_byte(); pop(V::I32); push(V::I32); emit(op); return;
      // The same convention as in const_expr: the value is cut to 32 bits, so no sign bits reach
      // the upper half.
      case 0x41: push(V::I32); emit(kOpConst, 0, static_cast<std::uint32_t>(r_.sleb(32))); return;
      case 0x42: push(V::I64); emit(kOpConst, 0, static_cast<std::uint64_t>(r_.sleb(64))); return;
      case 0x43: push(V::F32); emit(kOpConst, 0, r_.fixed32()); return;
      case 0x44: push(V::F64); emit(kOpConst, 0, r_.fixed64()); return;
      // A null reference is pushed as the constant 0, whatever its type.
      case 0xD0: push(read_reftype(r_)); emit(kOpConst, 0, 0); return;
      case 0xD1: {
        const V t = pop();
        if (!is_ref(t) && t != V::Unknown) r_.fail_at(op_at_, "ref.is_null needs a reference");
        push(V::I32);
        emit(kOpRefIsNull);
        return;
      }
      case 0xD2: {
        const std::size_t at = r_.pos();
        const std::uint32_t f = r_.u32();
        if (f >= m_.func_types.size()) r_.fail_at(at, "function index out of range");
        // An empty `declared_` means that nothing was declared, so the size is tested before the
        // element is read.
        if (f >= declared_.size() || !declared_[f])
          r_.fail_at(at, "ref.func of a function that no element segment, export or global declares");
        push(V::FuncRef);
        emit(kOpRefFunc, f);
        return;
      }
      case 0xD3: case 0xD4: case 0xD5: case 0xD6: r_.fail_at(op_at_, kNoGc);
      case 0xFB: r_.fail_at(op_at_, kNoGc);
      case 0xFD: r_.fail_at(op_at_, kNoSimd);
      case 0xFE: r_.fail_at(op_at_, kNoThreads);
      case 0xFC: return prefixed();
      default: break;
    }
    // The plain arithmetic, comparison and conversion opcodes form one unbroken range; they take
    // no operands from the binary.
    if (op >= 0x45 && op <= 0xC4) return numeric(op);
    r_.fail_at(op_at_, fmt::format("unknown opcode 0x{:02x}", op));
  }

  // Types follow from the opcode's range, so the tests must stay in rising order, each relying on
  // the earlier ones having failed. Opcode 0x6A (i32.add) passes 0x69, is caught by `<= 0x78` and
  // takes two i32 to one. From 0xA7 on the conversions follow no such pattern and are listed
  // singly.
  void numeric(std::uint8_t op) {
    using V = ValType;
    if (op == 0x45) return unary(V::I32, V::I32, op);
    if (op <= 0x4F) return binary(V::I32, V::I32, op);
    if (op == 0x50) return unary(V::I64, V::I32, op);
    if (op <= 0x5A) return binary(V::I64, V::I32, op);
    if (op <= 0x60) return binary(V::F32, V::I32, op);
    if (op <= 0x66) return binary(V::F64, V::I32, op);
    if (op <= 0x69) return unary(V::I32, V::I32, op);
    if (op <= 0x78) return binary(V::I32, V::I32, op);
    if (op <= 0x7B) return unary(V::I64, V::I64, op);
    if (op <= 0x8A) return binary(V::I64, V::I64, op);
    if (op <= 0x91) return unary(V::F32, V::F32, op);
    if (op <= 0x98) return binary(V::F32, V::F32, op);
    if (op <= 0x9F) return unary(V::F64, V::F64, op);
    if (op <= 0xA6) return binary(V::F64, V::F64, op);
    switch (op) {
      case 0xA7: return unary(V::I64, V::I32, op);
      case 0xA8: case 0xA9: return unary(V::F32, V::I32, op);
      case 0xAA: case 0xAB: return unary(V::F64, V::I32, op);
      case 0xAC: case 0xAD: return unary(V::I32, V::I64, op);
      case 0xAE: case 0xAF: return unary(V::F32, V::I64, op);
      case 0xB0: case 0xB1: return unary(V::F64, V::I64, op);
      case 0xB2: case 0xB3: return unary(V::I32, V::F32, op);
      case 0xB4: case 0xB5: return unary(V::I64, V::F32, op);
      case 0xB6: return unary(V::F64, V::F32, op);
      case 0xB7: case 0xB8: return unary(V::I32, V::F64, op);
      case 0xB9: case 0xBA: return unary(V::I64, V::F64, op);
      case 0xBB: return unary(V::F32, V::F64, op);
      case 0xBC: return unary(V::F32, V::I32, op);
      case 0xBD: return unary(V::F64, V::I64, op);
      case 0xBE: return unary(V::I32, V::F32, op);
      case 0xBF: return unary(V::I64, V::F64, op);
      case 0xC0: case 0xC1: return unary(V::I32, V::I32, op);
      default: return unary(V::I64, V::I64, op);  // 0xC2..0xC4
    }
  }

  void prefixed() {
    using V = ValType;
    const std::uint32_t sub = r_.u32();
    // Prefixed instructions get opcodes above kOpPrefixFC. The sum is formed before `sub` is
    // checked, but it is used only in the cases up to 17.
    const auto op = static_cast<std::uint16_t>(kOpPrefixFC + sub);
    switch (sub) {
      case 0: case 1: return unary(V::F32, V::I32, op);
      case 2: case 3: return unary(V::F64, V::I32, op);
      case 4: case 5: return unary(V::F32, V::I64, op);
      case 6: case 7: return unary(V::F64, V::I64, op);
      case 8: {
        // The immediates must be read in the order of the binary: segment first, then the memory
        // byte.
        const std::uint32_t d = data_index();
        need_memory();
        zero_byte();
        pop(V::I32), pop(V::I32), pop(V::I32);
        emit(op, d);
        return;
      }
      case 9: emit(op, data_index()); return;
      case 10:
        need_memory();
        // One byte for each of the two memories, destination and source.
        zero_byte();
        zero_byte();
        pop(V::I32), pop(V::I32), pop(V::I32);
        emit(op);
        return;
      case 11:
        need_memory();
        zero_byte();
        pop(V::I32), pop(V::I32), pop(V::I32);
        emit(op);
        return;
      case 12: {
        const std::uint32_t e = elem_index();
        const std::uint32_t t = table_index();
        // The segment comes first in the binary and in the emitted operands. The element section
        // precedes the code, so its types are known here.
        if (m_.elems[e].type != m_.tables[t].elem) r_.fail_at(op_at_, "table.init types differ");
        pop(V::I32), pop(V::I32), pop(V::I32);
        emit(op, e, t);
        return;
      }
      case 13: emit(op, elem_index()); return;
      case 14: {
        const std::uint32_t dst = table_index();
        const std::uint32_t src = table_index();
        if (m_.tables[dst].elem != m_.tables[src].elem) r_.fail_at(op_at_, "table.copy types differ");
        pop(V::I32), pop(V::I32), pop(V::I32);
        emit(op, dst, src);
        return;
      }
      case 15: {
        const std::uint32_t t = table_index();
        // The count is on top, with the fill value below it; the i32 pushed is the result of the
        // growth.
        pop(V::I32);
        pop(m_.tables[t].elem);
        push(V::I32);
        emit(op, t);
        return;
      }
      case 16: {
        const std::uint32_t t = table_index();
        push(V::I32);
        emit(op, t);
        return;
      }
      case 17: {
        const std::uint32_t t = table_index();
        // From the top down: the count, the value and the start index.
        pop(V::I32);
        pop(m_.tables[t].elem);
        pop(V::I32);
        emit(op, t);
        return;
      }
      default: r_.fail_at(op_at_, fmt::format("unknown opcode 0xfc {}", sub));
    }
  }

  Reader r_;
  DecodeCaps caps_;
  Module m_;
  // Empty when the module has no data count section, which is different from an announced count of
  // 0.
  std::optional<std::uint32_t> data_count_;
  bool saw_data_ = false;
  std::uint32_t declared_funcs_ = 0;
  // Indexed by function and filled by globals, exports and element segments, all of which come
  // before the code.
  std::vector<bool> declared_;
  // Per function body.
  std::vector<ValType> locals_;
  // Types of the values on the operand stack at the current point of the body, for all open blocks
  // together.
  std::vector<ValType> vals_;
  std::vector<Ctrl> ctrl_;
  // Points at the code of the body being decoded, and is null between bodies.
  std::vector<Instr>* code_ = nullptr;
  std::size_t max_height_ = 0;
  std::size_t op_at_ = 0;
  std::uint32_t offset_ = 0;
};

}  // namespace

// The boundary for exceptions: decoding errors and failed allocations come back as text. The
// partly built module belongs to the temporary decoder and is destroyed with it.
std::expected<Module, std::string> decode_module(std::span<const std::uint8_t> bytes, const DecodeCaps& caps) {
  try {
    return ModuleDecoder(bytes, caps).run();
  } catch (const DecodeError& e) {
    return std::unexpected(e.text);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("out of system memory"));
  } catch (const std::length_error&) {
    // The standard containers throw length_error for a size beyond their maximum, which is
    // reported in the same way as a refused allocation.
    return std::unexpected(std::string("out of system memory"));
  }
}

}  // namespace sketvane::plugin::wasm
