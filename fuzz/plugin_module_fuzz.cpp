// A plugin module from outside: the input is the module's bytes. It is
// checked, loaded with a small budget and run once against a host that
// answers everything, so whatever the bytes declare, the sandbox refuses or
// runs them within its limits: no crash, no leak, no hang, and no
// allocation sized by a declared count alone (the fuzzer's malloc limit
// catches one).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.hpp"
#include "plugin/quiet_host.hpp"
#include "plugin/sandbox.hpp"

namespace {

namespace plugin = sketvane::plugin;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> module(data, size);
  plugin::Limits limits;
  limits.fuel = 100'000;
  limits.memory_bytes = 16 << 20;
  const auto valid = plugin::validate_module(module, limits);
  auto loaded = plugin::load_plugin(module, limits);
  // Loading only adds the store limits and the start function to the check.
  if (!valid) {
    SKETVANE_FUZZ_CHECK(!loaded);
    SKETVANE_FUZZ_CHECK(loaded.error().text() == valid.error().text());
    return 0;
  }
  if (!loaded) {
    SKETVANE_FUZZ_CHECK(!loaded.error().text().empty());
    return 0;
  }
  plugin::QuietHost host;
  static constexpr std::uint8_t kInput[] = {'f', 'u', 'z', 'z'};
  for (int run = 0; run < 2; ++run) {
    auto out = plugin::run_plugin(**loaded, kInput, host);
    if (out) SKETVANE_FUZZ_CHECK(out->fuel_used <= limits.fuel);
    else SKETVANE_FUZZ_CHECK(!out.error().text().empty());
  }
  return 0;
}
