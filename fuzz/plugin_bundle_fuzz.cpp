// A plugin bundle from a plugin directory, as installing reads it. The
// reader either refuses it with a text or returns the parts that, written
// again, give back the same bytes. The asset-name rule and the version
// comparison run on what the bundle holds: an accepted asset name is a
// plain file name, and comparing two texts either way gives opposite
// answers.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/version.hpp"
#include "engine/plugins/plugins.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;

namespace {

// Small so that the size check is reached too.
constexpr std::size_t kFuzzLimit = 64 * 1024;

std::optional<std::strong_ordering> flipped(std::optional<std::strong_ordering> o) {
  if (!o) return o;
  return 0 <=> *o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto bundle = engine::read_bundle(bytes, kFuzzLimit);
  if (!bundle) {
    SKETVANE_FUZZ_CHECK(!bundle.error().empty());
    return 0;
  }
  SKETVANE_FUZZ_CHECK(bundle->assets.size() <= engine::kBundleMaxAssets);
  const std::vector<std::uint8_t> written = engine::write_bundle(*bundle);
  SKETVANE_FUZZ_CHECK(std::equal(written.begin(), written.end(), bytes.begin(), bytes.end()));
  for (const engine::BundleAsset& asset : bundle->assets) {
    if (!engine::check_asset_name(asset.name)) continue;
    SKETVANE_FUZZ_CHECK(asset.name.find_first_of("/\\: ") == std::string::npos);
    SKETVANE_FUZZ_CHECK(asset.name.front() != '.' && asset.name.size() <= 64);
  }
  if (bundle->assets.size() >= 2) {
    const std::string& a = bundle->assets[0].name;
    const std::string& b = bundle->assets[1].name;
    SKETVANE_FUZZ_CHECK(sketvane::base::compare_versions(b, a) == flipped(sketvane::base::compare_versions(a, b)));
  }
  return 0;
}
