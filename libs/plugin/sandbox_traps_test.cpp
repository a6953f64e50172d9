// Every way a plugin's code can fail, one tiny module per row, with the
// text the user is shown.

#include <gtest/gtest.h>

#include "plugin/fake_host_test_support.hpp"
#include "plugin/sandbox_p.hpp"
#include "plugin/wasm_test_support.hpp"

namespace sketvane::plugin {
namespace {

using testing::FakeHost;

// The rows differ in when the error appears: a start function that burns its fuel and a memory
// over the limit already fail in load_plugin, while the other rows load and fail only in
// run_plugin.
struct TrapCase {
  const char* module;
  bool fails_loading;
  const char* text;
};

// The view covers a whole string literal, so `data()` is null-terminated and can fill the `const
// char*` column of the table.
constexpr std::string_view kOutOfFuel = "the plugin ran out of its instruction budget (an endless loop?)";

// Each row is compared with the complete text, so a changed word in the message breaks its row. An
// ASSERT that fails leaves the whole test, and the rows after it are then not tried.
TEST(SandboxTraps, EachTrapEndsTheRunWithItsText) {
  const TrapCase cases[] = {
      {"unreachable", false, "the plugin crashed: wasm `unreachable` instruction executed"},
      {"memory_out_of_bounds", false, "the plugin crashed: out of bounds memory access"},
      {"table_out_of_bounds", false, "the plugin crashed: undefined element: out of bounds table access"},
      {"uninitialized_element", false, "the plugin crashed: uninitialized element 2"},
      {"divide_by_zero", false, "the plugin crashed: integer divide by zero"},
      {"integer_overflow", false, "the plugin crashed: integer overflow"},
      {"invalid_conversion", false, "the plugin crashed: invalid conversion to integer"},
      {"call_stack_exhausted", false, "the plugin crashed: call stack exhausted"},
      {"indirect_call_type_mismatch", false, "the plugin crashed: indirect call type mismatch"},
      {"fuel_in_loop", false, kOutOfFuel.data()},
      {"fuel_in_host_call", false, kOutOfFuel.data()},
      {"fuel_in_start", true, kOutOfFuel.data()},
      {"memory_over_limit", true, "the plugin used more than its memory limit"},
  };
  Limits limits;
  limits.fuel = 5'000'000;  // the standard budget takes seconds under the sanitizers
  for (const TrapCase& c : cases) {
    // All rows share the same assertions, so without the trace a failure would not say which
    // module caused it.
    SCOPED_TRACE(c.module);
    const auto module = testing::wat_file(testing::plugin_data(std::string("traps/") + c.module + ".wat"));
    auto loaded = load_plugin(module, limits);
    if (c.fails_loading) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().text(), c.text);
      continue;
    }
    ASSERT_TRUE(loaded) << loaded.error().text();
    FakeHost host;
    auto run = run_plugin(**loaded, {}, host);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().text(), c.text);
    // A failed run leaves the plugin usable: the next run fails the same way
    // with the full budget again.
    auto again = run_plugin(**loaded, {}, host);
    // The error has to match as well: if state from the first run leaked into the second, a
    // different text would be the likely sign.
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), c.text);
  }
}

// Two limits could stop this loop, and the test pins down which one does: the error kind must be
// OutOfFuel although 100,000 host calls are allowed.
TEST(SandboxTraps, HostCallLoopRunsOutOfFuelBeforeTheCallLimit) {
  // With the standard limits 100,000 calls would take the whole budget.
  const auto module = testing::wat_file(testing::plugin_data("traps/fuel_in_host_call.wat"));
  Limits limits;
  limits.fuel = 20'000'000;
  limits.host_calls = 100'000;
  auto loaded = load_plugin(module, limits);
  ASSERT_TRUE(loaded);
  FakeHost host;
  auto run = run_plugin(**loaded, {}, host);
  ASSERT_FALSE(run);
  EXPECT_TRUE(std::holds_alternative<PluginError::OutOfFuel>(run.error().kind));
  // The cast reaches the sandbox's own state, where the number of host calls can still be read
  // after the failed run.
  const auto& state = *static_cast<SandboxPlugin&>(**loaded).state;
  // At most 2,000 calls may fit into 20,000,000 units of fuel, which means that a call costs
  // 10,000 units or more on average.
  EXPECT_LT(state.out.host_calls, 2'001u);
}

TEST(SandboxTraps, GrowthPastTheStoreLimitsGivesMinusOneAndGoesOn) {
  const auto module = testing::wat_file(testing::plugin_data("traps/grow_past_limit.wat"));
  Limits limits;
  limits.memory_bytes = 2 * 65536;  // one more page fits
  auto loaded = load_plugin(module, limits);
  ASSERT_TRUE(loaded) << loaded.error().text();
  FakeHost host;
  auto run = run_plugin(**loaded, {}, host);
  // Refused growth is an ordinary result for the module, so the run as a whole has to succeed.
  ASSERT_TRUE(run) << run.error().text();
}

// The instance is built directly from the decoded module, without load_plugin, so that the test
// can set `system_bytes` itself.
TEST(SandboxTraps, AllocationFailureIsATrapNotACrash) {
  // The host's own allocations (memory, tables, stack) come out of a
  // budget; past it, and when the system refuses one, the run traps.
  const auto module = testing::wat(R"((module
    (memory (export "memory") 1)
    (func (export "sketvane_run") (param i32) (result i32)
      (drop (memory.grow (i32.const 100)))
      (i32.const 0))))");
  auto decoded = check_module(module, 1 << 20);
  ASSERT_TRUE(decoded);
  wasm::StoreLimits limits;
  // This 4 GiB limit is far above the request, so it cannot be what refuses the growth; only the
  // system budget can.
  limits.memory_bytes = 1ull << 32;
  // The budget is 4,194,304 bytes, or 64 pages, while the grown memory would need 101 pages,
  // 6,619,136 bytes.
  limits.system_bytes = 4 << 20;  // the memory may not reach 100 pages
  auto instance = wasm::Instance::instantiate(*decoded, {}, limits);
  ASSERT_TRUE(instance);
  (*instance)->set_fuel(1000);
  const std::uint64_t arg = 0;
  const wasm::Outcome o = (*instance)->call(*(*instance)->exported_function("sketvane_run"), {&arg, 1});
  // The module drops the result of memory.grow and returns 0, so a growth that merely gave -1
  // would finish normally and fail here.
  ASSERT_EQ(o.kind, wasm::Outcome::Kind::Trapped);
  EXPECT_EQ(o.trap, wasm::Trap::OutOfSystemMemory);
  State state;
  EXPECT_EQ(to_plugin_error(state, o.trap, {}, false).text(), "the plugin crashed: out of system memory");
}

// The calls share one State and their order matters: the first one uses up the stored failure, and
// the later ones show the texts given without it.
TEST(SandboxTraps, ToPluginErrorPrefersAStoredFailureAndReadsLimitTexts) {
  State state;
  state.failure = PluginError{PluginError::OverLimit{"more than 3 host calls"}};
  EXPECT_EQ(to_plugin_error(state, wasm::Trap::Unreachable, {}, false).text(),
            "the plugin went over a limit: more than 3 host calls");
  EXPECT_FALSE(state.failure) << "the stored failure is taken out";
  // The capital letters check that the word is recognised whatever its case.
  EXPECT_EQ(to_plugin_error(state, std::nullopt, "table of 7 elements over the Store LIMIT", true).text(),
            "the plugin used more than its memory limit");
  EXPECT_EQ(to_plugin_error(state, std::nullopt, "unknown import", true).text(),
            "not a valid plugin module: unknown import");
  // This text also contains "limit", but with the last argument false it is reported as a crash
  // and not as the memory limit.
  EXPECT_EQ(to_plugin_error(state, std::nullopt, "something limit", false).text(),
            "the plugin crashed: something limit");
  EXPECT_EQ(to_plugin_error(state, wasm::Trap::OutOfFuel, {}, true).text(), kOutOfFuel);
}

}  // namespace
}  // namespace sketvane::plugin
