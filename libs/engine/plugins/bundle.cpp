/*
 * Turns a plugin bundle into bytes and back, and checks whether a bundle may go into a directory.
 * The bytes are an eight-byte magic, the manifest, the module, an asset count and then a name and
 * data for each asset, with a four-byte little-endian length before each part. `read_bundle` walks
 * this once through `BundleReader` and returns at the first error with a text for the user;
 * `write_bundle` produces the same layout. Reading checks only the form, so
 * `check_directory_bundle` runs afterwards on the parsed bundle to check manifest, version, module
 * and asset names.
 */
#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "base/version.hpp"
#include "engine/core/services.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/sandbox.hpp"

namespace sketvane::engine {

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::string_view kMagic = "SVPLUGB1";
constexpr std::size_t kAssetNameMaxBytes = 64;

// Reads the bundle front to back; every length is held against the bytes
// that are left before anything is taken or allocated from it.
class BundleReader {
 public:
  // The reader only views the caller's bytes, and so do the parts it hands out; the bytes must
  // outlive both.
  explicit BundleReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. With fewer than four bytes left it
  // returns none and takes nothing.
  std::optional<std::uint32_t> length() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(rest_[i]) << (8 * i);
    rest_ = rest_.subspan(4);
    return v;
  }
  std::optional<std::span<const std::uint8_t>> take(std::uint32_t n) {
    // The length is compared with what is left and never added to a position, so even 0xffffffff
    // cannot wrap round. A length of 0 gives an empty part, which differs from none.
    if (rest_.size() < n) return std::nullopt;
    auto part = rest_.first(n);
    rest_ = rest_.subspan(n);
    return part;
  }
  // A length, then that many bytes.
  std::optional<std::span<const std::uint8_t>> part() {
    auto n = length();
    if (!n) return std::nullopt;
    // When this fails the length is already consumed, so the reader is no longer at the start of a
    // part and the caller has to stop.
    return take(*n);
  }
  std::size_t left() const { return rest_.size(); }

 private:
  std::span<const std::uint8_t> rest_;
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void put_length(std::vector<std::uint8_t>& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_part(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  put_length(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names Windows keeps for devices, whatever follows the first dot.
bool is_device_name(std::string_view name) {
  // Without a dot `find` gives `npos` and the stem is the whole name. `aux.tar.gz` gives `aux`, a
  // device; `conf.txt` gives `conf`, which is none.
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = ascii_lower(c);
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  // Exactly four characters with a digit last: `com0` to `com9` match, `com` and `com10` do not.
  // The size test also has to come before `stem[3]` is read.
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

}  // namespace

std::expected<PluginBundle, std::string> read_bundle(std::span<const std::uint8_t> bytes, std::size_t max_bytes) {
  if (bytes.size() > max_bytes) {
    return Failure(fmt::format("the bundle is {} KB, over the {} KB limit", bytes.size() / 1024, max_bytes / 1024));
  }
  // The size is tested first because `first` needs at least that many bytes.
  if (bytes.size() < kMagic.size() || as_text(bytes.first(kMagic.size())) != kMagic) {
    return Failure("that isn't a tallowbay UI plugin bundle");
  }
  const Failure cut_short("the bundle is cut short");
  BundleReader in(bytes.subspan(kMagic.size()));
  PluginBundle bundle;
  auto manifest = in.part();
  if (!manifest) return cut_short;
  // Only the encoding is checked here; an empty manifest passes, and its content is left to
  // `check_manifest`.
  if (!base::utf8::is_valid(as_text(*manifest))) return Failure("the bundle's manifest isn't UTF-8 text");
  bundle.manifest = as_text(*manifest);
  auto module = in.part();
  if (!module) return cut_short;
  bundle.module.assign(module->begin(), module->end());
  auto count = in.length();
  if (!count) return cut_short;
  // The limit must come before `reserve`: a count of 0xffffffff in a tiny bundle would otherwise
  // ask for billions of entries.
  if (*count > kBundleMaxAssets) return Failure(fmt::format("the bundle has more than {} assets", kBundleMaxAssets));
  bundle.assets.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto name = in.part();
    if (!name) return cut_short;
    if (!base::utf8::is_valid(as_text(*name))) return Failure("the bundle's asset name isn't UTF-8 text");
    auto data = in.part();
    if (!data) return cut_short;
    bundle.assets.push_back(BundleAsset{std::string(as_text(*name)), {data->begin(), data->end()}});
  }
  // Refusing leftover bytes gives each bundle one form: whatever is accepted is byte for byte what
  // `write_bundle` makes of the result.
  if (in.left() > 0) return Failure(fmt::format("{} bytes after the bundle", in.left()));
  return bundle;
}

std::vector<std::uint8_t> write_bundle(const PluginBundle& bundle) {
  // The 12 is three lengths of four bytes, for manifest, module and asset count; the 8 per asset
  // is the lengths of its name and its data.
  std::size_t total = kMagic.size() + 12 + bundle.manifest.size() + bundle.module.size();
  for (const BundleAsset& asset : bundle.assets) total += 8 + asset.name.size() + asset.data.size();
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  put_part(out, bytes_of(bundle.manifest));
  put_part(out, bundle.module);
  put_length(out, bundle.assets.size());
  for (const BundleAsset& asset : bundle.assets) {
    put_part(out, bytes_of(asset.name));
    put_part(out, asset.data);
  }
  return out;
}

std::expected<void, std::string> check_asset_name(std::string_view name) {
  // The test for an empty name must stay first, since `front` and `back` need a character.
  // Refusing a dot at either end also rules out `.` and `..`, while `a..b` passes.
  const bool ok = !name.empty() && name.size() <= kAssetNameMaxBytes &&
                  plugin_checks::only_identifier_chars(name, ".-_") && name.front() != '.' && name.back() != '.' &&
                  !is_device_name(name);
  if (ok) return {};
  return Failure(fmt::format("asset `{}` must be a plain file name: 1–{} letters, digits, `.`, `-` or `_`",
                             plugin_checks::shown(name, false), kAssetNameMaxBytes));
}

std::expected<Manifest, std::string> check_directory_bundle(const PluginBundle& bundle,
                                                            const PluginSandbox& sandbox) {
  auto manifest = check_manifest(bundle.manifest);
  if (!manifest) return manifest;
  if (!base::parse_directory_version(manifest->version))
    return Failure(fmt::format("a plugin in a directory needs a version of 1–{} numbers like 1.0.0 in its manifest "
                               "(got `{}`)",
                               base::kDirectoryVersionMaxParts, plugin_checks::shown(manifest->version, false)));
  // A directory never takes or hands out a module that could not load: the
  // same check as importing, under the standard limits.
  if (!sandbox.validate_module) return Failure(std::string(kNoPluginSandbox));
  // A sandbox without this function was refused above, so a module never passes unchecked. The
  // plugin's name goes before the error to show which one failed.
  if (auto valid = sandbox.validate_module(bundle.module, Limits{}); !valid)
    return Failure(fmt::format("{}: {}", manifest->name, valid.error().text()));
  // The bundle need not come from `read_bundle`, so its limit is applied again here; it also keeps
  // the search for equal names below short.
  if (bundle.assets.size() > kBundleMaxAssets) return Failure(fmt::format("more than {} assets", kBundleMaxAssets));
  std::vector<std::string> folded;
  folded.reserve(bundle.assets.size());
  for (const BundleAsset& asset : bundle.assets) {
    if (auto named = check_asset_name(asset.name); !named) return Failure(std::move(named.error()));
    std::string lower(asset.name);
    for (char& c : lower) c = ascii_lower(c);
    // Names are compared in lower case, so `Logo.png` and `logo.png` count as the same asset: on a
    // file system that ignores case one would overwrite the other.
    if (std::ranges::find(folded, lower) != folded.end())
      return Failure(fmt::format("two assets are called `{}`", plugin_checks::shown(asset.name, false)));
    folded.push_back(std::move(lower));
  }
  return manifest;
}

}  // namespace sketvane::engine
