// A plain switch loop over the decoder's code: the reference any faster
// dispatch would be compared with. Every instruction costs one unit of fuel
// (bulk memory and table instructions one more per 16 elements, a call one
// more per 16 locals it clears), every trap is raised at one place, and the
// value stack and frames grow on the heap within the store's limits.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "plugin/wasm_interp_p.hpp"

namespace sketvane::plugin::wasm {

// Runs WebAssembly modules on a stack of 64-bit slots. Instance::instantiate binds host functions
// to imports, builds memory, tables and globals and applies the active segments; call or resume
// then drive run_loop. An i32 or f32 sits in the low half of its slot, and a function reference is
// the function's index plus one, so 0 is null. Wasm calls do not recurse in C++: enter pushes a
// Frame and the same loop goes on, so a host function can suspend a call and resume can continue
// it from frames_, stack_ and sp_. Pointers the loop caches must be refreshed when either vector
// moves.
std::string_view trap_text(Trap trap) {
  switch (trap) {
    case Trap::Unreachable: return "wasm `unreachable` instruction executed";
    case Trap::MemoryOutOfBounds: return "out of bounds memory access";
    case Trap::TableOutOfBounds: return "undefined element: out of bounds table access";
    case Trap::UninitializedElement: return "uninitialized element 2";
    case Trap::DivideByZero: return "integer divide by zero";
    case Trap::IntegerOverflow: return "integer overflow";
    case Trap::InvalidConversion: return "invalid conversion to integer";
    case Trap::CallStackExhausted: return "call stack exhausted";
    case Trap::IndirectCallTypeMismatch: return "indirect call type mismatch";
    case Trap::OutOfSystemMemory: return "out of system memory";
    case Trap::OutOfFuel: return "all fuel consumed";
  }
  // Reached only by a value that matches no enumerator above, so the function still returns text
  // for it.
  return "trap";
}

namespace {

// Bytes in one wasm page. The 64-bit type matters: a page count multiplied by it is computed in 64
// bits, so 65536 pages give 4294967296 rather than wrapping to 0.
constexpr std::uint64_t kPage = 65536;

// Drops the upper half of the slot before reinterpreting the rest as a float; the matching
// bits(float) zero-extends, so a float makes the round trip through a slot bit for bit.
float as_f32(std::uint64_t v) { return std::bit_cast<float>(static_cast<std::uint32_t>(v)); }
double as_f64(std::uint64_t v) { return std::bit_cast<double>(v); }
std::uint64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Unlike std::min, this propagates NaN from either side and orders the two zeros, both of which
// wasm requires.
template <class F>
F wasm_min(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<F>::quiet_NaN();
  // Equal operands differ only when they are zeros of opposite sign. wasm_min(+0, -0) finds no
  // sign bit on a and returns b, which is -0; for other equal values either operand will do.
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}
// Mirror of wasm_min: a NaN on either side gives a quiet NaN, and +0 counts as greater than -0.
template <class F>
F wasm_max(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<F>::quiet_NaN();
  // For wasm_max(-0, +0) the sign bit of a is set, so b, the positive zero, is returned.
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

// Float to integer: whether x lies strictly between the bounds (the bounds
// are exact in either float type).
template <class F>
bool in_range(F x, double lower_exclusive, double upper_exclusive) {
  // Widening a float to double is exact, so one comparison serves both types. The test runs before
  // truncation: 2147483647.5 passes the i32 bounds and becomes 2147483647, while 2147483648.0
  // fails. NaN fails too, so a caller that must tell NaN apart tests for it first.
  return static_cast<double>(x) > lower_exclusive && static_cast<double>(x) < upper_exclusive;
}

// Clamping counterpart of the trapping conversion, with the same exclusive bounds. The C++ cast at
// the end is undefined for values that do not fit, so each such case has to return before it.
template <class I, class F>
I saturate(F x, double lower_exclusive, double upper_exclusive) {
  // NaN maps to 0. Without this line the negated comparison below would be true for NaN and return
  // the minimum.
  if (std::isnan(x)) return 0;
  // For unsigned targets the minimum is 0, so -3.0 gives 0 here, while -0.5 lies above the bound
  // of -1 and reaches 0 through the cast.
  if (!(static_cast<double>(x) > lower_exclusive)) return std::numeric_limits<I>::min();
  if (!(static_cast<double>(x) < upper_exclusive)) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}

// Exclusive bounds: the first integers past each end of the target range. -2147483648.9 is still
// accepted for i32 because it truncates to -2147483648.
constexpr double kI32Low = -2147483649.0, kI32High = 2147483648.0;
constexpr double kU32Low = -1.0, kU32High = 4294967296.0;
// The lower bound is the next double below -2^63, since -2^63 - 1 has no exact double. This keeps
// -2^63 itself, a valid i64, inside the exclusive range.
constexpr double kI64Low = -9223372036854777856.0, kI64High = 9223372036854775808.0;
constexpr double kU64Low = -1.0, kU64High = 18446744073709551616.0;

}  // namespace

Instance::~Instance() = default;

// Charges bytes against the store's memory budget and reports whether they fit; a refused request
// leaves the total unchanged. Callers charge before they allocate, so an oversized request is
// refused without touching the heap.
bool Instance::account(std::uint64_t more_bytes) {
  // Subtracting on the right avoids the overflow that allocated_ + more_bytes could have. With a
  // budget of 100 and 90 used, 11 is refused and 10 is accepted.
  if (more_bytes > limits_.system_bytes - allocated_) return false;
  allocated_ += more_bytes;
  return true;
}

// Builds the instance step by step inside a unique_ptr, so an early return destroys whatever
// exists by then. Failures come back in two forms: text alone when the module does not fit the
// hosts or limits, and text with a trap when memory runs out or an active segment does not fit.
std::expected<std::unique_ptr<Instance>, InstantiateError> Instance::instantiate(std::shared_ptr<const Module> module,
                                                                                 std::vector<HostImport> hosts,
                                                                                 const StoreLimits& limits) {
  std::unique_ptr<Instance> in(new Instance());
  in->module_ = std::move(module);
  in->limits_ = limits;
  const Module& m = *in->module_;
  auto error = [](std::string text) { return std::unexpected(InstantiateError{std::nullopt, std::move(text)}); };
  auto trap = [](Trap t) { return std::unexpected(InstantiateError{t, std::string(trap_text(t))}); };

  // Since anything but a function import is refused, hosts_ ends up in import order and a function
  // index below imported_funcs indexes it directly. call and run_loop both depend on that.
  for (const Import& imp : m.imports) {
    if (imp.kind != ExternKind::Func) return error(fmt::format("unknown import {}.{}", imp.module, imp.name));
    HostImport* found = nullptr;
    // The scan does not stop at the first match, so when two hosts share a module and name the
    // later one is used.
    for (HostImport& h : hosts)
      if (h.module == imp.module && h.name == imp.name) found = &h;
    if (!found) return error(fmt::format("unknown import {}.{}", imp.module, imp.name));
    // The signature is compared once here; the calls later size arguments and results from the
    // module's type without checking the host again.
    if (!(found->type == m.types[imp.type_index]))
      return error(fmt::format("import {}.{} has the wrong signature", imp.module, imp.name));
    in->hosts_.push_back(*found);
  }

  if (m.memories.size() > limits.memories)
    return error(fmt::format("the module has {} memories, over the store's limit of {}", m.memories.size(),
                             limits.memories));
  if (m.tables.size() > limits.tables)
    return error(fmt::format("the module has {} tables, over the store's limit of {}", m.tables.size(), limits.tables));
  try {
    if (!m.memories.empty()) {
      const SizeLimits& mem = m.memories[0];
      // The product is 64-bit, so a minimum of 65536 pages is compared with the limit as 4 GiB.
      const std::uint64_t bytes = mem.min * kPage;
      if (bytes > limits.memory_bytes)
        return error(fmt::format("a memory of {} bytes is over the store's limit of {} bytes", bytes,
                                 limits.memory_bytes));
      if (!in->account(bytes)) return trap(Trap::OutOfSystemMemory);
      in->memory_.resize(bytes);
      // Without a declared maximum, memory may grow to the 65536 pages that 32-bit addresses can
      // reach; the store's byte limit still applies on each growth.
      in->memory_max_pages_ = mem.max.value_or(65536);
      in->has_memory_ = true;
    }
    for (const TableType& t : m.tables) {
      if (t.limits.min > limits.table_elements)
        return error(fmt::format("a table of {} elements is over the store's limit of {} elements", t.limits.min,
                                 limits.table_elements));
      // A table element takes one 64-bit slot, hence 8 bytes each.
      if (!in->account(t.limits.min * 8)) return trap(Trap::OutOfSystemMemory);
      Table table;
      table.elem = t.elem;
      table.max = t.limits.max.value_or(0xFFFFFFFFu);
      // Elements start as 0, the null reference, until an element segment or a table instruction
      // fills them.
      table.items.assign(t.limits.min, 0);
      in->tables_.push_back(std::move(table));
    }
    // Evaluates a constant initialiser to a raw slot value. GlobalGet reads in->globals_, so the
    // global it names must have been pushed already.
    auto eval = [&](const ConstExpr& e) -> std::uint64_t {
      switch (e.kind) {
        case ConstExpr::Kind::Value: return e.value;
        case ConstExpr::Kind::GlobalGet: return in->globals_[e.value];
        // References are stored as index plus one: function 0 becomes 1, which keeps 0 free for
        // null. ref.func uses the same encoding and call_indirect undoes it.
        case ConstExpr::Kind::RefFunc: return e.value + 1;
        case ConstExpr::Kind::RefNull: return 0;
      }
      return 0;
    };
    // Globals are evaluated in order and appended at once, so an initialiser can read the ones
    // before it. Segments come later because their offsets and items may read globals too.
    for (const Global& g : m.globals) in->globals_.push_back(eval(g.init));
    // Each segment's items are evaluated up front, including passive ones, because table.init
    // copies from elem_values_ at run time and does not evaluate expressions.
    for (const ElemSegment& s : m.elems) {
      std::vector<std::uint64_t> values;
      values.reserve(s.items.size());
      for (const ConstExpr& e : s.items) values.push_back(eval(e));
      in->elem_values_.push_back(std::move(values));
    }
    in->data_dropped_.assign(m.datas.size(), false);
    for (std::size_t i = 0; i < m.elems.size(); ++i) {
      const ElemSegment& s = m.elems[i];
      if (s.mode == ElemSegment::Mode::Active) {
        auto& items = in->tables_[s.table].items;
        // The offset is an unsigned 32-bit value held in 64 bits, so adding the segment's length
        // below cannot wrap.
        const std::uint64_t offset = static_cast<std::uint32_t>(eval(s.offset));
        const auto& values = in->elem_values_[i];
        // Checked before copying, so a segment is written whole or not at all. One that ends
        // exactly at the table's size fits: offset 6 with 4 values in a table of 10 gives 10 > 10,
        // which is false.
        if (offset + values.size() > items.size()) return trap(Trap::TableOutOfBounds);
        std::copy(values.begin(), values.end(), items.begin() + static_cast<std::ptrdiff_t>(offset));
      }
      // Only passive segments stay available to table.init. The others are emptied and behave as
      // dropped: a later table.init from them traps unless its length is 0.
      if (s.mode != ElemSegment::Mode::Passive) in->elem_values_[i].clear();
    }
    // Data segments are applied after the element segments, so if both would fail, the table error
    // is the one reported.
    for (std::size_t i = 0; i < m.datas.size(); ++i) {
      const DataSegment& d = m.datas[i];
      if (!d.active) continue;
      const std::uint64_t offset = static_cast<std::uint32_t>(eval(d.offset));
      if (offset + d.bytes.size() > in->memory_.size()) return trap(Trap::MemoryOutOfBounds);
      if (!d.bytes.empty()) std::memcpy(in->memory_.data() + offset, d.bytes.data(), d.bytes.size());
      // An active segment counts as dropped once applied, so memory.init then sees it as having
      // size 0.
      in->data_dropped_[i] = true;
    }
  } catch (const std::bad_alloc&) {
    // A real allocation failure is reported like an exhausted budget, so callers handle one kind
    // of memory trap.
    return trap(Trap::OutOfSystemMemory);
  } catch (const std::length_error&) {
    return trap(Trap::OutOfSystemMemory);
  }
  return in;
}

// Returns the function's index, in the form call takes: imported functions come first, then the
// defined ones. A missing name, or an export of another kind, gives nullopt.
std::optional<std::uint32_t> Instance::exported_function(std::string_view name) const {
  const Export* e = module_->find_export(name);
  if (!e || e->kind != ExternKind::Func) return std::nullopt;
  return e->index;
}

// Looks up the export named "memory" and returns a view of the live bytes, not a copy. The view
// stops being valid when memory.grow resizes the vector, so fetch it again after wasm code has
// run.
std::optional<std::span<std::uint8_t>> Instance::exported_memory() {
  const Export* e = module_->find_export("memory");
  if (!e || e->kind != ExternKind::Memory || !has_memory_) return std::nullopt;
  return std::span<std::uint8_t>(memory_);
}

// Makes stack_ at least the given size, and may move it, so raw pointers into the stack must be
// rebuilt afterwards. It fails in two ways: false when the slot limit is exceeded, which callers
// turn into CallStackExhausted, and bad_alloc when the memory budget is exceeded.
bool Instance::reserve_stack(std::size_t slots) {
  if (slots <= stack_.size()) return true;
  if (slots > limits_.max_stack_slots) return false;
  // Grows at least twofold, with a floor of 1024 slots and the limit as a ceiling, so deep
  // recursion does not reallocate on every call. From 1024 slots, a request for 1100 yields 2048
  // and charges 1024 * 8 = 8192 bytes.
  const std::size_t doubled = std::min<std::size_t>(std::max<std::size_t>(stack_.size() * 2, 1024), limits_.max_stack_slots);
  const std::size_t grown = std::max(slots, doubled);
  if (!account((grown - stack_.size()) * 8)) throw std::bad_alloc();
  stack_.resize(grown);
  return true;
}

// Pushes a frame for a defined function whose arguments are on the stack.
std::optional<Trap> Instance::enter(std::uint32_t func, std::uint64_t*& sp) {
  // Only defined functions get here; their index is offset by the number of imports, which come
  // first in the index space.
  const Function& fn = module_->functions[func - module_->imported_funcs];
  // The position is kept as an index, because reserve_stack below may move the stack and leave sp
  // dangling.
  const std::size_t top = static_cast<std::size_t>(sp - stack_.data());
  // The arguments are not copied: they become the first locals of the new frame in the place where
  // the caller pushed them.
  const std::size_t base = top - fn.param_count;
  // Covers the frame's parameters, its other locals and the deepest operand stack. Reserving it
  // all here is what lets the instructions push without a bounds check. With base 10, 2
  // parameters, 3 locals and height 5, 20 slots are needed.
  const std::size_t need = base + fn.param_count + fn.local_count + fn.max_stack_height;
  if (frames_.size() >= limits_.max_call_depth) return Trap::CallStackExhausted;
  if (!reserve_stack(need)) return Trap::CallStackExhausted;
  // The next push_back would reallocate, so the growth is charged to the budget first: as many
  // frames as exist now, or 64 if there are fewer.
  if (frames_.capacity() == frames_.size()) {
    if (!account(std::max<std::size_t>(frames_.size(), 64) * sizeof(Frame))) throw std::bad_alloc();
  }
  sp = stack_.data() + top;
  // Wasm locals start at zero, and these slots may still hold values left by earlier calls.
  std::memset(sp, 0, fn.local_count * sizeof(std::uint64_t));
  sp += fn.local_count;
  // The frame stores indexes rather than pointers, so it survives a move of the stack. Operands
  // begin after parameters and locals, and branch heights are counted from there.
  frames_.push_back(Frame{func - module_->imported_funcs, 0, static_cast<std::uint32_t>(base),
                          static_cast<std::uint32_t>(base + fn.param_count + fn.local_count)});
  return std::nullopt;
}

// Starts a fresh call, discarding any frames left by an earlier one, a suspended call included.
// The arguments must match the function's parameters in number, since enter finds the frame's base
// by subtracting param_count from the stack top.
Outcome Instance::call(std::uint32_t func, std::span<const std::uint64_t> args) {
  frames_.clear();
  suspended_ = false;
  sp_ = 0;
  try {
    if (!reserve_stack(args.size() + 16)) return Outcome{Outcome::Kind::Trapped, Trap::CallStackExhausted, {}, {}};
  } catch (const std::bad_alloc&) {
    return Outcome{Outcome::Kind::Trapped, Trap::OutOfSystemMemory, {}, {}};
  }
  std::copy(args.begin(), args.end(), stack_.begin());
  sp_ = args.size();
  const FuncType& type = module_->func_type(func);
  // An imported function can be called directly. No frame is pushed for it, which is how resume
  // later recognises a direct call that was suspended.
  if (func < module_->imported_funcs) {
    std::vector<std::uint64_t> results(type.results.size());
    running_ = true;
    HostReturn r = hosts_[func].function(*this, args, results);
    running_ = false;
    if (r.kind == HostReturn::Kind::Error) return Outcome{Outcome::Kind::HostError, {}, std::move(r.error), {}};
    if (r.kind == HostReturn::Kind::Suspend) {
      // There is no wasm code to return to, so only the number of results to expect is remembered,
      // and resume hands them straight back as the outcome.
      sp_ = 0;
      suspended_ = true;
      pending_results_ = static_cast<std::uint32_t>(type.results.size());
      return Outcome{Outcome::Kind::Suspended, {}, {}, {}};
    }
    return Outcome{Outcome::Kind::Finished, {}, {}, std::move(results)};
  }
  // Entering the function costs one unit, charged before the loop charges for its instructions.
  if (fuel_ == 0) return Outcome{Outcome::Kind::Trapped, Trap::OutOfFuel, {}, {}};
  --fuel_;
  try {
    std::uint64_t* sp = stack_.data() + sp_;
    if (auto t = enter(func, sp)) return Outcome{Outcome::Kind::Trapped, *t, {}, {}};
    // run_loop starts from sp_, so the position after the zeroed locals has to be stored before
    // run.
    sp_ = static_cast<std::size_t>(sp - stack_.data());
  } catch (const std::bad_alloc&) {
    return Outcome{Outcome::Kind::Trapped, Trap::OutOfSystemMemory, {}, {}};
  }
  return run();
}

// Continues a suspended call with the values the host function would have returned. A wrong count
// is refused before any state changes, so the call stays suspended and can be resumed again with
// the right number.
Outcome Instance::resume(std::span<const std::uint64_t> results) {
  if (!suspended_ || results.size() != pending_results_)
    return Outcome{Outcome::Kind::HostError, {}, "no suspended call to resume with these results", {}};
  suspended_ = false;
  if (frames_.empty()) return Outcome{Outcome::Kind::Finished, {}, {}, {results.begin(), results.end()}};
  // The host call's arguments were already popped when it suspended, so sp_ marks the place where
  // its results belong. The saved pc points past the call instruction, so the call itself is not
  // repeated.
  std::copy(results.begin(), results.end(), stack_.begin() + static_cast<std::ptrdiff_t>(sp_));
  sp_ += results.size();
  return run();
}

Outcome Instance::run() {
  // Clears running_ on every way out of run, whether the loop finishes, traps, suspends or throws.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(running_);
  try {
    return run_loop();
  } catch (const std::bad_alloc&) {
    // The exception may have left frames half way through a call; dropping them leaves nothing to
    // continue.
    frames_.clear();
    return Outcome{Outcome::Kind::Trapped, Trap::OutOfSystemMemory, {}, {}};
  } catch (const std::length_error&) {
    frames_.clear();
    return Outcome{Outcome::Kind::Trapped, Trap::OutOfSystemMemory, {}, {}};
  }
}

// The do/while makes the macro a single statement. It relies on locals named trap and fuel and on
// the label trapped, so it works only inside run_loop.
#define SV_TRAP(t)              \
  do {                          \
    trap = (t);                 \
    goto trapped;               \
  } while (0)

// Runs until the outermost frame returns, a trap occurs, or a host function fails or suspends.
// There must be a frame on entry: call pushes one, and resume returns early when there is none.
Outcome Instance::run_loop() {
  const Module& m = *module_;
  std::uint64_t* sp = stack_.data() + sp_;
  Frame* frame = &frames_.back();
  const Instr* code = m.functions[frame->func].code.data();
  // Zero for a new frame, or the saved position after the host call when resuming.
  std::uint32_t pc = frame->pc;
  std::uint64_t* locals = stack_.data() + frame->base;
  // A local copy of the fuel, kept for the length of the loop. A new exit path or host call must
  // write it back to fuel_ first, or the units spent are lost.
  std::uint64_t fuel = fuel_;
  Trap trap = Trap::Unreachable;
  std::uint32_t callee = 0;

  // After the stack may have moved (a call grew it), or frames changed.
  auto reload = [&](std::size_t sp_index) {
    frame = &frames_.back();
    code = m.functions[frame->func].code.data();
    pc = frame->pc;
    locals = stack_.data() + frame->base;
    sp = stack_.data() + sp_index;
  };

  for (;;) {
    // Tested before the instruction is fetched, so a balance of 1 still runs one instruction and
    // the next one traps. This also bounds endless loops.
    if (fuel == 0) SV_TRAP(Trap::OutOfFuel);
    --fuel;
    // From here on pc points past the current instruction. The branch code, br_table and the saved
    // return position all count on that.
    const Instr& in = code[pc++];
    switch (in.op) {
#define POP() (*--sp)
// The right operand is on top of the stack; the result overwrites the left one. The casts keep the
// upper half of an i32 slot zero. The break is inside a plain block, so it leaves the switch; a
// do/while wrapper would catch it.
#define BIN32(expr)                                         \
  {                                                         \
    const std::uint32_t y = static_cast<std::uint32_t>(*--sp); \
    const std::uint32_t x = static_cast<std::uint32_t>(sp[-1]); \
    sp[-1] = static_cast<std::uint32_t>(expr);              \
    break;                                                  \
  }
#define BIN64(expr)                \
  {                                \
    const std::uint64_t y = *--sp; \
    const std::uint64_t x = sp[-1]; \
    sp[-1] = static_cast<std::uint64_t>(expr); \
    break;                         \
  }
#define UN32(expr)                                           \
  {                                                          \
    const std::uint32_t x = static_cast<std::uint32_t>(sp[-1]); \
    sp[-1] = static_cast<std::uint32_t>(expr);               \
    break;                                                   \
  }
#define UN64(expr)                 \
  {                                \
    const std::uint64_t x = sp[-1]; \
    sp[-1] = static_cast<std::uint64_t>(expr); \
    break;                         \
  }
// Pushes an i32 of 0 or 1. With a NaN operand every comparison is false except !=, as C++ and wasm
// both define it.
#define CMPF32(op)                       \
  {                                      \
    const float y = as_f32(*--sp);       \
    const float x = as_f32(sp[-1]);      \
    sp[-1] = (x op y) ? 1 : 0;           \
    break;                               \
  }
#define CMPF64(op)                       \
  {                                      \
    const double y = as_f64(*--sp);      \
    const double x = as_f64(sp[-1]);     \
    sp[-1] = (x op y) ? 1 : 0;           \
    break;                               \
  }
#define BINF32(expr)                \
  {                                 \
    const float y = as_f32(*--sp);  \
    const float x = as_f32(sp[-1]); \
    sp[-1] = bits(static_cast<float>(expr)); \
    break;                          \
  }
#define BINF64(expr)                 \
  {                                  \
    const double y = as_f64(*--sp);  \
    const double x = as_f64(sp[-1]); \
    sp[-1] = bits(static_cast<double>(expr)); \
    break;                           \
  }
#define UNF32(expr)                 \
  {                                 \
    const float x = as_f32(sp[-1]); \
    sp[-1] = bits(static_cast<float>(expr)); \
    break;                          \
  }
#define UNF64(expr)                  \
  {                                  \
    const double x = as_f64(sp[-1]); \
    sp[-1] = bits(static_cast<double>(expr)); \
    break;                           \
  }
// Address and offset are added in 64 bits, so 0xFFFFFFFF plus 1 is out of bounds instead of
// wrapping to 0. In a memory of 65536 bytes a 4-byte load at 65532 passes and one at 65533 traps.
// memcpy allows unaligned addresses. The conversion decides the extension: byte 0xFF loaded as
// signed i32 becomes 0xFFFFFFFF, with the slot's upper half zero.
#define LOAD(T, conv)                                                                   \
  {                                                                                     \
    const std::uint64_t addr = static_cast<std::uint64_t>(static_cast<std::uint32_t>(sp[-1])) + in.a; \
    if (addr + sizeof(T) > memory_.size()) SV_TRAP(Trap::MemoryOutOfBounds);             \
    T v;                                                                                \
    std::memcpy(&v, memory_.data() + addr, sizeof(T));                                  \
    sp[-1] = conv;                                                                      \
    break;                                                                              \
  }
// The value is on top with the address beneath it. A narrow store keeps the low bytes of the
// value, and the bounds check comes before the write, so a trapping store changes no memory.
#define STORE(T)                                                                        \
  {                                                                                     \
    const T v = static_cast<T>(*--sp);                                                  \
    const std::uint64_t addr = static_cast<std::uint64_t>(static_cast<std::uint32_t>(*--sp)) + in.a; \
    if (addr + sizeof(T) > memory_.size()) SV_TRAP(Trap::MemoryOutOfBounds);             \
    std::memcpy(memory_.data() + addr, &v, sizeof(T));                                  \
    break;                                                                              \
  }
// NaN is tested first because it also fails in_range and would be reported as an overflow. The
// cast through the unsigned type stops a negative i32 from being sign-extended: -1.0 gives
// 0xFFFFFFFF in the slot.
#define TRUNC(I, F, conv_in, low, high)                        \
  {                                                            \
    const F x = conv_in(sp[-1]);                               \
    if (std::isnan(x)) SV_TRAP(Trap::InvalidConversion);       \
    if (!in_range(x, low, high)) SV_TRAP(Trap::IntegerOverflow); \
    sp[-1] = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<I>>(static_cast<I>(x))); \
    break;                                                     \
  }
// Same conversion without traps: saturate picks the nearest bound for values out of range and 0
// for NaN.
#define TRUNC_SAT(I, F, conv_in, low, high)                                           \
  {                                                                                   \
    const F x = conv_in(sp[-1]);                                                      \
    sp[-1] = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<I>>(saturate<I>(x, low, high))); \
    break;                                                                            \
  }

      case kOpUnreachable: SV_TRAP(Trap::Unreachable);
      case kOpNop: break;
      case kOpBr: {
      branch:
        // Reads the instruction before pc rather than in, because br_table arrives here with pc
        // moved on to the chosen entry.
        const Instr& br = code[pc - 1];
        // One 64-bit field holds two numbers: the upper half is how many values the branch
        // carries, the lower half the operand height of its target.
        const std::uint32_t arity = static_cast<std::uint32_t>(br.b >> 32);
        std::uint64_t* dst = stack_.data() + frame->ops_base + static_cast<std::uint32_t>(br.b);
        // Slides the carried values down over the operands being dropped. With height 1, arity 1
        // and 4 operands, the fourth moves to the second position and 2 remain. The ranges can
        // overlap, hence memmove.
        if (dst != sp - arity) std::memmove(dst, sp - arity, arity * sizeof(std::uint64_t));
        sp = dst + arity;
        pc = br.a;
        break;
      }
      case kOpBrIf:
        if (static_cast<std::uint32_t>(POP()) != 0) goto branch;
        break;
      case kOpBrUnless:
        // Only moves pc and leaves the operands where they are, unlike the branch path.
        if (static_cast<std::uint32_t>(POP()) == 0) pc = in.a;
        break;
      case kOpBrTable: {
        const std::uint32_t i = static_cast<std::uint32_t>(POP());
        // The entries follow the instruction, with the default last. With in.a = 3 and pc = 11,
        // index 0 gives pc 12 and uses entry 11, while index 7 is clamped to 3, gives pc 15 and
        // uses the default at 14.
        pc += std::min(i, in.a) + 1;
        goto branch;
      }
      case kOpJump: pc = in.a; break;
      case kOpReturn: {
        const Function& fn = m.functions[frame->func];
        const std::size_t n = m.types[fn.type_index].results.size();
        // Results go where the frame's parameters began, which is where the caller expects them:
        // its arguments are replaced by the results.
        std::uint64_t* dst = locals;
        if (n) std::memmove(dst, sp - n, n * sizeof(std::uint64_t));
        const std::size_t sp_index = static_cast<std::size_t>(dst - stack_.data()) + n;
        frames_.pop_back();
        // The outermost function has returned. Fuel is stored and the results are copied out of
        // the stack into the outcome.
        if (frames_.empty()) {
          fuel_ = fuel;
          sp_ = 0;
          return Outcome{Outcome::Kind::Finished, {}, {}, {dst, dst + n}};
        }
        // The caller's pc was saved when it made the call, so execution continues just after that
        // instruction.
        reload(sp_index);
        break;
      }
      case kOpCall: callee = in.a; goto call_function;
      case kOpCallIndirect: {
        const std::uint32_t i = static_cast<std::uint32_t>(POP());
        const Table& table = tables_[in.b];
        // The checks run from the index to the null test to the signature, since each needs the
        // one before it: without the null test, ref - 1 would wrap.
        if (i >= table.items.size()) SV_TRAP(Trap::TableOutOfBounds);
        const std::uint64_t ref = table.items[i];
        if (ref == 0) SV_TRAP(Trap::UninitializedElement);
        callee = static_cast<std::uint32_t>(ref - 1);
        // Canonical type numbers are compared instead of the function's own type index; in.a
        // already holds the expected one.
        if (m.canonical_type[m.func_types[callee]] != in.a) SV_TRAP(Trap::IndirectCallTypeMismatch);
        goto call_function;
      }
      case kOpSelect: {
        const std::uint32_t c = static_cast<std::uint32_t>(POP());
        const std::uint64_t b = POP();
        // The first operand is already in the result slot, so only a zero condition needs a write.
        if (c == 0) sp[-1] = b;
        break;
      }
      case kOpDrop: --sp; break;
      case kOpLocalGet: *sp++ = locals[in.a]; break;
      case kOpLocalSet: locals[in.a] = POP(); break;
      case kOpLocalTee: locals[in.a] = sp[-1]; break;
      case kOpGlobalGet: *sp++ = globals_[in.a]; break;
      case kOpGlobalSet: globals_[in.a] = POP(); break;
      case kOpConst: *sp++ = in.b; break;
      case kOpRefIsNull: sp[-1] = sp[-1] == 0 ? 1 : 0; break;
      case kOpRefFunc: *sp++ = std::uint64_t{in.a} + 1; break;
      case kOpTableGet: {
        const std::uint32_t i = static_cast<std::uint32_t>(sp[-1]);
        const Table& t = tables_[in.a];
        if (i >= t.items.size()) SV_TRAP(Trap::TableOutOfBounds);
        sp[-1] = t.items[i];
        break;
      }
      case kOpTableSet: {
        const std::uint64_t v = POP();
        const std::uint32_t i = static_cast<std::uint32_t>(POP());
        Table& t = tables_[in.a];
        if (i >= t.items.size()) SV_TRAP(Trap::TableOutOfBounds);
        t.items[i] = v;
        break;
      }

      // Memory.
      case 0x28: LOAD(std::uint32_t, v)
      case 0x29: LOAD(std::uint64_t, v)
      case 0x2A: LOAD(std::uint32_t, v)
      case 0x2B: LOAD(std::uint64_t, v)
      case 0x2C: LOAD(std::int8_t, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)))
      case 0x2D: LOAD(std::uint8_t, v)
      case 0x2E: LOAD(std::int16_t, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)))
      case 0x2F: LOAD(std::uint16_t, v)
      case 0x30: LOAD(std::int8_t, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)))
      case 0x31: LOAD(std::uint8_t, v)
      case 0x32: LOAD(std::int16_t, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)))
      case 0x33: LOAD(std::uint16_t, v)
      case 0x34: LOAD(std::int32_t, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)))
      case 0x35: LOAD(std::uint32_t, v)
      case 0x36: STORE(std::uint32_t)
      case 0x37: STORE(std::uint64_t)
      case 0x38: STORE(std::uint32_t)
      case 0x39: STORE(std::uint64_t)
      case 0x3A: STORE(std::uint8_t)
      case 0x3B: STORE(std::uint16_t)
      case 0x3C: STORE(std::uint8_t)
      case 0x3D: STORE(std::uint16_t)
      case 0x3E: STORE(std::uint32_t)
      case 0x3F: *sp++ = memory_.size() / kPage; break;
      // memory.grow replaces the page count with the old size, or with -1 when a limit forbids the
      // growth. Asking for 3 pages with 2 present leaves 5 and returns 2.
      case 0x40: {
        const std::uint64_t delta = static_cast<std::uint32_t>(sp[-1]);
        const std::uint64_t old_pages = memory_.size() / kPage;
        const std::uint64_t pages = old_pages + delta;
        // Going over the module's maximum or the store's byte limit is an ordinary failure the
        // wasm code can see, while an exhausted memory budget below traps.
        if (pages > memory_max_pages_ || pages * kPage > limits_.memory_bytes) {
          sp[-1] = 0xFFFFFFFFu;
          break;
        }
        if (!account(delta * kPage)) SV_TRAP(Trap::OutOfSystemMemory);
        // New bytes are zero, as wasm requires. The buffer may move, which is why loads and stores
        // ask memory_ for its address each time.
        memory_.resize(pages * kPage);
        sp[-1] = old_pages;
        break;
      }

      // i32.
      case 0x45: UN32(x == 0)
      case 0x46: BIN32(x == y)
      case 0x47: BIN32(x != y)
      case 0x48: BIN32(static_cast<std::int32_t>(x) < static_cast<std::int32_t>(y))
      case 0x49: BIN32(x < y)
      case 0x4A: BIN32(static_cast<std::int32_t>(x) > static_cast<std::int32_t>(y))
      case 0x4B: BIN32(x > y)
      case 0x4C: BIN32(static_cast<std::int32_t>(x) <= static_cast<std::int32_t>(y))
      case 0x4D: BIN32(x <= y)
      case 0x4E: BIN32(static_cast<std::int32_t>(x) >= static_cast<std::int32_t>(y))
      case 0x4F: BIN32(x >= y)
      // i64 comparisons.
      case 0x50: sp[-1] = sp[-1] == 0 ? 1 : 0; break;
      case 0x51: BIN64(x == y)
      case 0x52: BIN64(x != y)
      case 0x53: BIN64(static_cast<std::int64_t>(x) < static_cast<std::int64_t>(y))
      case 0x54: BIN64(x < y)
      case 0x55: BIN64(static_cast<std::int64_t>(x) > static_cast<std::int64_t>(y))
      case 0x56: BIN64(x > y)
      case 0x57: BIN64(static_cast<std::int64_t>(x) <= static_cast<std::int64_t>(y))
      case 0x58: BIN64(x <= y)
      case 0x59: BIN64(static_cast<std::int64_t>(x) >= static_cast<std::int64_t>(y))
      case 0x5A: BIN64(x >= y)
      case 0x5B: CMPF32(==)
      case 0x5C: CMPF32(!=)
      case 0x5D: CMPF32(<)
      case 0x5E: CMPF32(>)
      case 0x5F: CMPF32(<=)
      case 0x60: CMPF32(>=)
      case 0x61: CMPF64(==)
      case 0x62: CMPF64(!=)
      case 0x63: CMPF64(<)
      case 0x64: CMPF64(>)
      case 0x65: CMPF64(<=)
      case 0x66: CMPF64(>=)
      case 0x67: UN32(std::countl_zero(x))
      case 0x68: UN32(std::countr_zero(x))
      case 0x69: UN32(std::popcount(x))
      case 0x6A: BIN32(x + y)
      case 0x6B: BIN32(x - y)
      case 0x6C: BIN32(x * y)
      case 0x6D: {
        const auto y = static_cast<std::int32_t>(*--sp);
        const auto x = static_cast<std::int32_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        // The quotient 2147483648 does not fit in an i32, and the division would be undefined in
        // C++. Other quotients truncate toward zero: -7 / 2 is -3.
        if (x == std::numeric_limits<std::int32_t>::min() && y == -1) SV_TRAP(Trap::IntegerOverflow);
        sp[-1] = static_cast<std::uint32_t>(x / y);
        break;
      }
      case 0x6E: {
        const auto y = static_cast<std::uint32_t>(*--sp);
        const auto x = static_cast<std::uint32_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        sp[-1] = x / y;
        break;
      }
      case 0x6F: {
        const auto y = static_cast<std::int32_t>(*--sp);
        const auto x = static_cast<std::int32_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        // Wasm defines the remainder by -1 as 0, but the minimum value % -1 is undefined in C++,
        // so the operator is skipped. Elsewhere the sign follows the dividend: -7 % 2 is -1.
        sp[-1] = y == -1 ? 0 : static_cast<std::uint32_t>(x % y);
        break;
      }
      case 0x70: {
        const auto y = static_cast<std::uint32_t>(*--sp);
        const auto x = static_cast<std::uint32_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        sp[-1] = x % y;
        break;
      }
      // In the shifts and rotates that follow, the count is taken modulo 32, as wasm asks; a shift
      // by 33 moves one bit. An unmasked count of 32 or more would be undefined in C++ shifts.
      case 0x71: BIN32(x & y)
      case 0x72: BIN32(x | y)
      case 0x73: BIN32(x ^ y)
      case 0x74: BIN32(x << (y & 31))
      case 0x75: BIN32(static_cast<std::int32_t>(x) >> (y & 31))
      case 0x76: BIN32(x >> (y & 31))
      case 0x77: BIN32(std::rotl(x, static_cast<int>(y & 31)))
      case 0x78: BIN32(std::rotr(x, static_cast<int>(y & 31)))
      // i64.
      case 0x79: UN64(std::countl_zero(x))
      case 0x7A: UN64(std::countr_zero(x))
      case 0x7B: UN64(std::popcount(x))
      case 0x7C: BIN64(x + y)
      case 0x7D: BIN64(x - y)
      case 0x7E: BIN64(x * y)
      case 0x7F: {
        const auto y = static_cast<std::int64_t>(*--sp);
        const auto x = static_cast<std::int64_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        // As for i32: the minimum divided by -1 has no i64 result, so it traps instead of reaching
        // an undefined division.
        if (x == std::numeric_limits<std::int64_t>::min() && y == -1) SV_TRAP(Trap::IntegerOverflow);
        sp[-1] = static_cast<std::uint64_t>(x / y);
        break;
      }
      case 0x80: {
        const std::uint64_t y = *--sp;
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        sp[-1] = sp[-1] / y;
        break;
      }
      case 0x81: {
        const auto y = static_cast<std::int64_t>(*--sp);
        const auto x = static_cast<std::int64_t>(sp[-1]);
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        // The same shortcut as in the i32 remainder, giving 0 without evaluating the minimum % -1.
        sp[-1] = y == -1 ? 0 : static_cast<std::uint64_t>(x % y);
        break;
      }
      case 0x82: {
        const std::uint64_t y = *--sp;
        if (y == 0) SV_TRAP(Trap::DivideByZero);
        sp[-1] = sp[-1] % y;
        break;
      }
      case 0x83: BIN64(x & y)
      case 0x84: BIN64(x | y)
      case 0x85: BIN64(x ^ y)
      case 0x86: BIN64(x << (y & 63))
      case 0x87: BIN64(static_cast<std::int64_t>(x) >> (y & 63))
      case 0x88: BIN64(x >> (y & 63))
      case 0x89: BIN64(std::rotl(x, static_cast<int>(y & 63)))
      case 0x8A: BIN64(std::rotr(x, static_cast<int>(y & 63)))
      // f32: sign operations work on the bits, so NaN payloads survive.
      case 0x8B: sp[-1] = sp[-1] & 0x7FFFFFFFu; break;
      case 0x8C: sp[-1] = (sp[-1] ^ 0x80000000u) & 0xFFFFFFFFu; break;
      // For the nearest form below, nearbyint follows the current rounding mode; under the default
      // one ties go to even, so 2.5 becomes 2 and 3.5 becomes 4. std::round would give 3 for 2.5.
      case 0x8D: UNF32(std::ceil(x))
      case 0x8E: UNF32(std::floor(x))
      case 0x8F: UNF32(std::trunc(x))
      case 0x90: UNF32(std::nearbyint(x))
      case 0x91: UNF32(std::sqrt(x))
      case 0x92: BINF32(x + y)
      case 0x93: BINF32(x - y)
      case 0x94: BINF32(x * y)
      case 0x95: BINF32(x / y)
      case 0x96: BINF32(wasm_min(x, y))
      case 0x97: BINF32(wasm_max(x, y))
      case 0x98: {
        const std::uint64_t y = *--sp;
        // copysign: the magnitude comes from the lower operand and the sign bit from the top one,
        // so no floating-point operation touches a NaN.
        sp[-1] = (sp[-1] & 0x7FFFFFFFu) | (y & 0x80000000u);
        break;
      }
      case 0x99: sp[-1] &= 0x7FFFFFFFFFFFFFFFull; break;
      case 0x9A: sp[-1] ^= 0x8000000000000000ull; break;
      case 0x9B: UNF64(std::ceil(x))
      case 0x9C: UNF64(std::floor(x))
      case 0x9D: UNF64(std::trunc(x))
      case 0x9E: UNF64(std::nearbyint(x))
      case 0x9F: UNF64(std::sqrt(x))
      case 0xA0: BINF64(x + y)
      case 0xA1: BINF64(x - y)
      case 0xA2: BINF64(x * y)
      case 0xA3: BINF64(x / y)
      case 0xA4: BINF64(wasm_min(x, y))
      case 0xA5: BINF64(wasm_max(x, y))
      case 0xA6: {
        const std::uint64_t y = *--sp;
        sp[-1] = (sp[-1] & 0x7FFFFFFFFFFFFFFFull) | (y & 0x8000000000000000ull);
        break;
      }
      // Conversions.
      case 0xA7: sp[-1] = static_cast<std::uint32_t>(sp[-1]); break;
      // Each conversion pairs its target type with the bounds for that type; a mismatch would let
      // an unrepresentable value reach the cast, which C++ leaves undefined.
      case 0xA8: TRUNC(std::int32_t, float, as_f32, kI32Low, kI32High)
      case 0xA9: TRUNC(std::uint32_t, float, as_f32, kU32Low, kU32High)
      case 0xAA: TRUNC(std::int32_t, double, as_f64, kI32Low, kI32High)
      case 0xAB: TRUNC(std::uint32_t, double, as_f64, kU32Low, kU32High)
      case 0xAC: sp[-1] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(sp[-1]))); break;
      case 0xAD: sp[-1] = static_cast<std::uint32_t>(sp[-1]); break;
      case 0xAE: TRUNC(std::int64_t, float, as_f32, kI64Low, kI64High)
      case 0xAF: TRUNC(std::uint64_t, float, as_f32, kU64Low, kU64High)
      case 0xB0: TRUNC(std::int64_t, double, as_f64, kI64Low, kI64High)
      case 0xB1: TRUNC(std::uint64_t, double, as_f64, kU64Low, kU64High)
      case 0xB2: sp[-1] = bits(static_cast<float>(static_cast<std::int32_t>(sp[-1]))); break;
      case 0xB3: sp[-1] = bits(static_cast<float>(static_cast<std::uint32_t>(sp[-1]))); break;
      // Converts from 64-bit integer to float in one step. Going through double would round twice
      // and could give a different last bit.
      case 0xB4: sp[-1] = bits(static_cast<float>(static_cast<std::int64_t>(sp[-1]))); break;
      case 0xB5: sp[-1] = bits(static_cast<float>(sp[-1])); break;
      case 0xB6: sp[-1] = bits(static_cast<float>(as_f64(sp[-1]))); break;
      case 0xB7: sp[-1] = bits(static_cast<double>(static_cast<std::int32_t>(sp[-1]))); break;
      case 0xB8: sp[-1] = bits(static_cast<double>(static_cast<std::uint32_t>(sp[-1]))); break;
      case 0xB9: sp[-1] = bits(static_cast<double>(static_cast<std::int64_t>(sp[-1]))); break;
      case 0xBA: sp[-1] = bits(static_cast<double>(sp[-1])); break;
      case 0xBB: sp[-1] = bits(static_cast<double>(as_f32(sp[-1]))); break;
      case 0xBC: case 0xBD: case 0xBE: case 0xBF: break;  // the bits already are the value
      case 0xC0: UN32(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(x))))
      case 0xC1: UN32(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(x))))
      case 0xC2: UN64(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(x))))
      case 0xC3: UN64(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(x))))
      case 0xC4: UN64(static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(x))))
      case kOpPrefixFC + 0: TRUNC_SAT(std::int32_t, float, as_f32, kI32Low, kI32High)
      case kOpPrefixFC + 1: TRUNC_SAT(std::uint32_t, float, as_f32, kU32Low, kU32High)
      case kOpPrefixFC + 2: TRUNC_SAT(std::int32_t, double, as_f64, kI32Low, kI32High)
      case kOpPrefixFC + 3: TRUNC_SAT(std::uint32_t, double, as_f64, kU32Low, kU32High)
      case kOpPrefixFC + 4: TRUNC_SAT(std::int64_t, float, as_f32, kI64Low, kI64High)
      case kOpPrefixFC + 5: TRUNC_SAT(std::uint64_t, float, as_f32, kU64Low, kU64High)
      case kOpPrefixFC + 6: TRUNC_SAT(std::int64_t, double, as_f64, kI64Low, kI64High)
      case kOpPrefixFC + 7: TRUNC_SAT(std::uint64_t, double, as_f64, kU64Low, kU64High)

      // Bulk memory and tables: one more fuel unit per 16 elements moved.
#define BULK_FUEL(n)                              \
  {                                               \
    const std::uint64_t cost = (n) / 16;          \
    if (fuel < cost) SV_TRAP(Trap::OutOfFuel);    \
    fuel -= cost;                                 \
  }
      case kOpPrefixFC + 8: {  // memory.init
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t s = static_cast<std::uint32_t>(POP());
        const std::uint64_t d = static_cast<std::uint32_t>(POP());
        const auto& seg = m.datas[in.a].bytes;
        // A dropped segment counts as empty, so memory.init on it traps for any length above 0 but
        // still accepts a length and source offset of 0.
        const std::uint64_t seg_size = data_dropped_[in.a] ? 0 : seg.size();
        // All three operands are 32-bit values held in 64 bits, so the sums cannot wrap. The check
        // precedes the fuel charge, so a bad range is reported as out of bounds even when fuel is
        // short.
        if (s + n > seg_size || d + n > memory_.size()) SV_TRAP(Trap::MemoryOutOfBounds);
        BULK_FUEL(n)
        if (n) std::memcpy(memory_.data() + d, seg.data() + s, n);
        break;
      }
      case kOpPrefixFC + 9: data_dropped_[in.a] = true; break;
      case kOpPrefixFC + 10: {  // memory.copy
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t s = static_cast<std::uint32_t>(POP());
        const std::uint64_t d = static_cast<std::uint32_t>(POP());
        // Both ranges are checked before a byte moves, so a trap leaves memory as it was. They lie
        // in the same memory and may overlap, hence the memmove below.
        if (s + n > memory_.size() || d + n > memory_.size()) SV_TRAP(Trap::MemoryOutOfBounds);
        BULK_FUEL(n)
        if (n) std::memmove(memory_.data() + d, memory_.data() + s, n);
        break;
      }
      case kOpPrefixFC + 11: {  // memory.fill
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        // Only the low byte of the i32 is used, so 0x1FF fills with 0xFF.
        const auto value = static_cast<std::uint8_t>(POP());
        const std::uint64_t d = static_cast<std::uint32_t>(POP());
        if (d + n > memory_.size()) SV_TRAP(Trap::MemoryOutOfBounds);
        BULK_FUEL(n)
        if (n) std::memset(memory_.data() + d, value, n);
        break;
      }
      case kOpPrefixFC + 12: {  // table.init
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t s = static_cast<std::uint32_t>(POP());
        const std::uint64_t d = static_cast<std::uint32_t>(POP());
        // Reads the references evaluated at instantiation. Dropped, active and declarative
        // segments are empty vectors here, so any nonzero length fails the check below.
        const auto& seg = elem_values_[in.a];
        auto& items = tables_[in.b].items;
        if (s + n > seg.size() || d + n > items.size()) SV_TRAP(Trap::TableOutOfBounds);
        BULK_FUEL(n)
        std::copy_n(seg.begin() + static_cast<std::ptrdiff_t>(s), n, items.begin() + static_cast<std::ptrdiff_t>(d));
        break;
      }
      // elem.drop: emptying the vector is the only record of the drop, and shrink_to_fit asks for
      // its storage to be released as well.
      case kOpPrefixFC + 13: elem_values_[in.a].clear(); elem_values_[in.a].shrink_to_fit(); break;
      case kOpPrefixFC + 14: {  // table.copy
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t s = static_cast<std::uint32_t>(POP());
        const std::uint64_t d = static_cast<std::uint32_t>(POP());
        // The destination is the first table immediate and the source the second. They may be the
        // same table, so the copy below has to tolerate overlap.
        auto& dst = tables_[in.a].items;
        auto& src = tables_[in.b].items;
        if (s + n > src.size() || d + n > dst.size()) SV_TRAP(Trap::TableOutOfBounds);
        BULK_FUEL(n)
        if (n) std::memmove(dst.data() + d, src.data() + s, n * sizeof(std::uint64_t));
        break;
      }
      case kOpPrefixFC + 15: {  // table.grow
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t value = sp[-1];
        Table& t = tables_[in.a];
        const std::uint64_t old_size = t.items.size();
        // A refused growth returns -1 and costs only the instruction's own unit, because the extra
        // fuel is charged after this test.
        if (old_size + n > t.max || old_size + n > limits_.table_elements) {
          sp[-1] = 0xFFFFFFFFu;
          break;
        }
        BULK_FUEL(n)
        if (!account(n * 8)) SV_TRAP(Trap::OutOfSystemMemory);
        // The new elements all take the given reference, and the old size replaces it on the stack
        // as the result.
        t.items.resize(old_size + n, value);
        sp[-1] = old_size;
        break;
      }
      case kOpPrefixFC + 16: *sp++ = tables_[in.a].items.size(); break;
      case kOpPrefixFC + 17: {  // table.fill
        const std::uint64_t n = static_cast<std::uint32_t>(POP());
        const std::uint64_t value = POP();
        const std::uint64_t i = static_cast<std::uint32_t>(POP());
        auto& items = tables_[in.a].items;
        // The whole range is checked first, so the fill either happens completely or traps with
        // the table unchanged.
        if (i + n > items.size()) SV_TRAP(Trap::TableOutOfBounds);
        BULK_FUEL(n)
        std::fill_n(items.begin() + static_cast<std::ptrdiff_t>(i), n, value);
        break;
      }
      default: SV_TRAP(Trap::Unreachable);  // the decoder emits no other code
    }
    // Finished instructions go round the loop here; the code below is entered only by goto from
    // the two call instructions.
    continue;

  call_function:
    if (callee < m.imported_funcs) {
      const FuncType& type = m.func_type(callee);
      const std::size_t np = type.params.size();
      const std::size_t nr = type.results.size();
      // The host gets copies of its arguments and a zeroed result buffer, not pointers into the
      // stack.
      host_args_.assign(sp - np, sp);
      host_results_.assign(nr, 0);
      sp -= np;
      // The position, fuel and stack top are stored before the call, so a suspension can return at
      // once with everything resume needs. The arguments are already popped in the stored top.
      frame->pc = pc;
      fuel_ = fuel;
      sp_ = static_cast<std::size_t>(sp - stack_.data());
      HostReturn r = hosts_[callee].function(*this, host_args_, host_results_);
      // Read back from the member rather than kept, so a change the host made to the fuel takes
      // effect.
      fuel = fuel_;
      if (r.kind == HostReturn::Kind::Error) {
        frames_.clear();
        return Outcome{Outcome::Kind::HostError, {}, std::move(r.error), {}};
      }
      if (r.kind == HostReturn::Kind::Suspend) {
        // The frames stay in place, unlike on an error, because resume continues from them.
        suspended_ = true;
        pending_results_ = static_cast<std::uint32_t>(nr);
        return Outcome{Outcome::Kind::Suspended, {}, {}, {}};
      }
      // Rebuilt from the stored index, after which the results are pushed where the arguments
      // were.
      sp = stack_.data() + sp_;
      for (std::uint64_t v : host_results_) *sp++ = v;
      continue;
    }
    {
      const Function& fn = m.functions[callee - m.imported_funcs];
      // Pays for the clearing enter is about to do: 32 locals cost 2 extra units, and 15 or fewer
      // cost none.
      const std::uint64_t extra = fn.local_count / 16;
      if (fuel < extra) SV_TRAP(Trap::OutOfFuel);
      fuel -= extra;
      // Must come before enter, whose push_back can move frames_ and leave this pointer dangling.
      // The saved pc is where the caller continues after the return.
      frame->pc = pc;
      if (auto t = enter(callee, sp)) SV_TRAP(*t);
      // Switches the cached state to the new frame, whose pc is 0, and picks up the stack's new
      // address if it moved.
      reload(static_cast<std::size_t>(sp - stack_.data()));
    }
  }

trapped:
  // Shared end for traps. The remaining fuel is kept and the frames are dropped, so a trapped call
  // cannot be resumed; writes already made to memory, tables and globals remain.
  fuel_ = fuel;
  frames_.clear();
  sp_ = 0;
  return Outcome{Outcome::Kind::Trapped, trap, {}, {}};
}

}  // namespace sketvane::plugin::wasm
