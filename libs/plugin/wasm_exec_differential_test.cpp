// The interpreter against two independent engines, wabt's wasm-interp and
// the WebAssembly engine of Node.js: every exported function of each corpus
// module (none takes parameters) runs in export order on one instance, and
// the results and trap kinds must agree. NaN results agree with any NaN:
// the format leaves their payload open.

#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

#include "plugin/wasm_interp_p.hpp"
#include "plugin/wasm_test_support.hpp"

namespace sketvane::plugin {
namespace {

using wasm::Trap;
using wasm::ValType;

// One exported function's outcome. Either trap is set and values stays empty, or trap is empty and
// values holds each result's type beside its raw 64 bits. The comparisons pair these with an
// engine's output lines by position.
struct Call {
  std::string name;
  std::optional<Trap> trap;
  std::vector<std::pair<ValType, std::uint64_t>> values;
};

// Runs the exports on a single instance, so what one call leaves in memory, globals or tables is
// there for the next, and the calls must keep export order to match the other engines. A decode or
// instantiation failure is recorded and gives an empty vector, which the test body then rejects.
std::vector<Call> run_ours(std::span<const std::uint8_t> bytes) {
  auto module = wasm::decode_module(bytes);
  EXPECT_TRUE(module) << module.error();
  if (!module) return {};
  auto shared = std::make_shared<const wasm::Module>(std::move(*module));
  wasm::StoreLimits limits;
  // Node's and wasm-interp's stacks are far smaller than ours; the corpus
  // keeps its recursion shallow enough for all three.
  auto instance = wasm::Instance::instantiate(shared, {}, limits);
  EXPECT_TRUE(instance) << instance.error().text;
  if (!instance) return {};
  std::vector<Call> calls;
  for (const wasm::Export& e : shared->exports) {
    // Exported memories, tables and globals yield no call; an entry for one would upset the
    // one-to-one match with the engines' output lines.
    if (e.kind != wasm::ExternKind::Func) continue;
    (*instance)->set_fuel(100'000'000);
    // Fuel is set again before each call, so a long-running export does not eat into the budget of
    // the next.
    const wasm::Outcome o = (*instance)->call(e.index, {});
    Call c{e.name, std::nullopt, {}};
    if (o.kind == wasm::Outcome::Kind::Trapped) {
      c.trap = o.trap;
    } else {
      // An outcome that is neither a trap nor a finish fails the test here, yet the call is still
      // appended so that later exports keep their positions.
      EXPECT_EQ(o.kind, wasm::Outcome::Kind::Finished) << e.name << ": " << o.text;
      const auto& types = shared->func_type(e.index).results;
      for (std::size_t i = 0; i < o.results.size(); ++i) c.values.emplace_back(types[i], o.results[i]);
    }
    calls.push_back(std::move(c));
  }
  return calls;
}

// A 32-bit float sits in the low half of the slot, hence the narrowing before the cast. Integers
// are never NaN, so an i32 holding 0x7fc00000 is still compared by exact value.
bool is_nan(ValType t, std::uint64_t bits) {
  if (t == ValType::F32) return std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  if (t == ValType::F64) return std::isnan(std::bit_cast<double>(bits));
  return false;
}

// What wasm-interp prints for a value.
std::string interp_form(ValType t, std::uint64_t bits) {
  // NaN is settled before formatting, which drops its sign and payload from the text.
  if (is_nan(t, bits)) return t == ValType::F32 ? "f32:nan" : "f64:nan";
  switch (t) {
    // Integers print unsigned here: an i32 of -1 becomes i32:4294967295, whereas node_form treats
    // the same bits as signed.
    case ValType::I32: return fmt::format("i32:{}", static_cast<std::uint32_t>(bits));
    case ValType::I64: return fmt::format("i64:{}", bits);
    // Fixed notation with six decimals, so 1.5 gives f32:1.500000. Differences below that
    // precision do not show in this form; node_form compares whole bit patterns.
    case ValType::F32: return fmt::format("f32:{:f}", double(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
    case ValType::F64: return fmt::format("f64:{:f}", std::bit_cast<double>(bits));
    default: return "ref";
  }
}

// What the Node.js script prints for a value: a number as its double's
// bits, a 64-bit integer as a signed decimal.
std::string node_form(ValType t, std::uint64_t bits) {
  if (is_nan(t, bits)) return "nan";
  double d = 0;
  switch (t) {
    // The cast to signed comes before the widening: bits 0xffffffff become -1.0 and print as
    // d:bff0000000000000.
    case ValType::I32: d = static_cast<std::int32_t>(bits); break;
    case ValType::I64: return fmt::format("b:{}", static_cast<std::int64_t>(bits));
    case ValType::F32: d = std::bit_cast<float>(static_cast<std::uint32_t>(bits)); break;
    case ValType::F64: d = std::bit_cast<double>(bits); break;
    default: return "ref";
  }
  // Printing the double's bits keeps the comparison exact and tells -0.0 (d:8000000000000000) from
  // 0.0 (d:0).
  return fmt::format("d:{:x}", std::bit_cast<std::uint64_t>(d));
}

// text is searched for as a substring of the engine's message; a match accepts any one of traps.
struct Message {
  const char* text;
  std::vector<Trap> traps;
};

// Which traps each engine's message may stand for: Node.js names a null
// element and a signature mismatch alike, and both float-to-integer traps.
bool trap_matches(std::string_view message, Trap ours, std::span<const Message> table) {
  // The first entry whose text occurs decides, so table order matters if one message could contain
  // two texts. A message that no entry covers fails the test instead of passing as a mere
  // mismatch.
  for (const Message& m : table)
    if (message.find(m.text) != std::string_view::npos)
      return std::find(m.traps.begin(), m.traps.end(), ours) != m.traps.end();
  ADD_FAILURE() << "unknown trap message: " << message;
  return false;
}

const std::vector<Message> kInterpMessages = {
    {"unreachable", {Trap::Unreachable}},
    {"out of bounds memory access", {Trap::MemoryOutOfBounds}},
    {"undefined table index", {Trap::TableOutOfBounds}},
    {"out of bounds table access", {Trap::TableOutOfBounds}},
    {"uninitialized table element", {Trap::UninitializedElement}},
    {"integer divide by zero", {Trap::DivideByZero}},
    {"integer overflow", {Trap::IntegerOverflow}},
    {"invalid conversion to integer", {Trap::InvalidConversion}},
    {"call stack exhausted", {Trap::CallStackExhausted}},
    {"indirect call signature mismatch", {Trap::IndirectCallTypeMismatch}},
};

// Where an entry lists two traps, this comparison accepts either; kInterpMessages has separate
// entries that tell them apart.
const std::vector<Message> kNodeMessages = {
    {"unreachable", {Trap::Unreachable}},
    {"memory access out of bounds", {Trap::MemoryOutOfBounds}},
    {"table index is out of bounds", {Trap::TableOutOfBounds}},
    {"null function or function signature mismatch", {Trap::UninitializedElement, Trap::IndirectCallTypeMismatch}},
    {"divide by zero", {Trap::DivideByZero}},
    {"remainder by zero", {Trap::DivideByZero}},
    {"divide result unrepresentable", {Trap::IntegerOverflow}},
    {"float unrepresentable in integer range", {Trap::IntegerOverflow, Trap::InvalidConversion}},
    {"Maximum call stack size exceeded", {Trap::CallStackExhausted}},
};

// "name<sep>rest" lines of an engine's output, in order.
std::vector<std::pair<std::string, std::string>> split_lines(const std::string& output, std::string_view sep) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find(sep);
    // Lines without the separator are dropped, so other output does not count as a result. With
    // "() => ", the line "f() => i32:5" splits into "f" and "i32:5".
    if (at == std::string::npos) continue;
    lines.emplace_back(line.substr(0, at), line.substr(at + sep.size()));
  }
  return lines;
}

void compare_with_interp(const std::vector<Call>& ours, const std::string& path) {
  const auto run = base::testing::run_tool("wasm-interp '" + path + "' --run-all-exports");
  const auto lines = split_lines(run.output, "() => ");
  // The loop indexes lines by our positions, so the counts must agree before it starts.
  ASSERT_EQ(lines.size(), ours.size()) << run.output;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("wasm-interp, " + ours[i].name);
    EXPECT_EQ(lines[i].first, ours[i].name);
    const std::string& theirs = lines[i].second;
    if (ours[i].trap) {
      // A failed ASSERT returns from this function, leaving this module's remaining exports
      // uncompared with this engine.
      ASSERT_TRUE(theirs.starts_with("error: ")) << theirs;
      EXPECT_TRUE(trap_matches(theirs, *ours[i].trap, kInterpMessages)) << theirs << " vs ours "
                                                                        << wasm::trap_text(*ours[i].trap);
      continue;
    }
    std::string mine;
    // Several results are joined as "i32:1, i64:2"; the Node.js form has no space after the comma.
    for (const auto& [t, bits] : ours[i].values) mine += (mine.empty() ? "" : ", ") + interp_form(t, bits);
    std::string normalised = theirs;
    // Only the minus sign is erased, turning "f32:-nan" into the "f32:nan" that interp_form
    // writes. Each pass removes one occurrence, so the loop ends.
    for (auto pos = normalised.find("-nan"); pos != std::string::npos; pos = normalised.find("-nan"))
      normalised.erase(pos, 1);
    EXPECT_EQ(mine, normalised);
  }
}

void compare_with_node(const std::vector<Call>& ours, const std::string& path) {
  const auto run = base::testing::run_tool("node '" + testing::plugin_data("run_exports.mjs").string() + "' '" +
                                           path + "'");
  // Traps are expected as ordinary "trap: " lines, so a nonzero status means the run itself
  // failed.
  ASSERT_EQ(run.status, 0) << run.output;
  const auto lines = split_lines(run.output, " => ");
  ASSERT_EQ(lines.size(), ours.size()) << run.output;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("node, " + ours[i].name);
    EXPECT_EQ(lines[i].first, ours[i].name);
    const std::string& theirs = lines[i].second;
    if (ours[i].trap) {
      ASSERT_TRUE(theirs.starts_with("trap: ")) << theirs;
      EXPECT_TRUE(trap_matches(theirs, *ours[i].trap, kNodeMessages)) << theirs << " vs ours "
                                                                      << wasm::trap_text(*ours[i].trap);
      continue;
    }
    std::string mine;
    for (const auto& [t, bits] : ours[i].values) mine += (mine.empty() ? "" : ",") + node_form(t, bits);
    EXPECT_EQ(mine, theirs);
  }
}

bool have_tool(const char* probe) { return base::testing::run_tool(probe).status == 0; }

TEST(WasmExecDifferential, CorpusAgreesWithWasmInterpAndNode) {
  // Node.js is optional: without it the test still runs and compares with wasm-interp alone.
  const bool node = have_tool("node --version");
  if (!node) std::cout << "node is missing: only wasm-interp is compared\n";
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> modules;
  for (const char* name : {"integers", "floats", "conversions", "memory", "tables", "control", "globals"})
    modules.emplace_back(name, testing::wat_file(testing::plugin_data(std::string("exec/") + name + ".wat")));
  // The flag lets the C compiler emit bulk memory instructions such as memory.copy and
  // memory.fill.
  modules.emplace_back("compute.c", testing::c_module(testing::plugin_data("c/compute.c"), "-mbulk-memory"));
  base::testing::TempDir dir;
  for (const auto& [name, bytes] : modules) {
    SCOPED_TRACE(name);
    const auto calls = run_ours(bytes);
    // Also keeps a module with no exported functions from passing with nothing compared.
    ASSERT_FALSE(calls.empty());
    // The engines read the very bytes run_ours decoded, from a file in dir, which is declared
    // outside the loop and so outlives every run.
    const std::string path = testing::write_temp(dir, name + ".wasm", bytes).string();
    // An ASSERT failing inside this helper ends only the helper; the Node.js comparison and the
    // later modules still run.
    compare_with_interp(calls, path);
    if (node) compare_with_node(calls, path);
  }
}

}  // namespace
}  // namespace sketvane::plugin
