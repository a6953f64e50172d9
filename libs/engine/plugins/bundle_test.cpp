/*
 * Tests reading, writing and naming in plugin bundles against bytes laid out by hand. `layout`
 * builds an input from lengths and raw text, `read_outcome` turns the result of `read_bundle` into
 * one string, and tables compare the two. Because the layout helpers do not use `write_bundle`, a
 * mistake shared by reader and writer would still show.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

void put(Bytes& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

// The magic, then the given lengths and parts laid out by the caller.
Bytes layout(std::initializer_list<std::variant<std::uint32_t, std::string>> pieces) {
  Bytes out = bytes("SVPLUGB1");
  for (const auto& piece : pieces) {
    if (const auto* n = std::get_if<std::uint32_t>(&piece)) {
      put(out, *n);
    } else {
      const std::string& s = std::get<std::string>(piece);
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

std::string read_outcome(const Bytes& b, std::size_t max = kBundleMaxBytes) {
  auto r = read_bundle(b, max);
  if (!r) return r.error();
  // The leading `=` marks success, so a bundle's content can never pass for an error text. Assets
  // follow in the order read: `=||b:2|a:` is an empty manifest and module, then `b` holding `2`
  // and `a` holding nothing.
  std::string out = "=" + r->manifest + "|" + std::string(r->module.begin(), r->module.end());
  for (const BundleAsset& a : r->assets) out += "|" + a.name + ":" + std::string(a.data.begin(), a.data.end());
  return out;
}

TEST(ReadBundle, LayoutAndLengths) {
  struct Case {
    const char* what;
    Bytes input;
    std::string expected;
  };
  const std::string cut = "the bundle is cut short";
  // Several cases fix the order of the checks. A count of 33 with nothing after it must complain
  // of the count, not of missing bytes, while 32 passes the limit and is then cut short at the
  // first name. The string with a zero byte is given its length, as a plain literal would end at
  // the zero.
  const Case cases[] = {
      {"seven bytes", bytes("SVPLUGB"), "that isn't a tallowbay UI plugin bundle"},
      {"another magic", bytes("SVPLUGB2"), "that isn't a tallowbay UI plugin bundle"},
      {"the magic alone", bytes("SVPLUGB1"), cut},
      {"no assets", layout({2u, "{}", 1u, "W", 0u}), "={}|W"},
      {"an empty module", layout({2u, "{}", 0u, 0u}), "={}|"},
      {"two assets in order", layout({0u, 0u, 2u, 1u, "b", 1u, "2", 1u, "a", 0u}), "=||b:2|a:"},
      {"a manifest length past the end", layout({3u, "{}"}), cut},
      {"a module length past the end", layout({0u, 0xffffffffu, "abc"}), cut},
      {"no count", layout({0u, 0u, "\x01"}), cut},
      {"33 assets, ending at the count", layout({0u, 0u, 33u}), "the bundle has more than 32 assets"},
      {"a huge count", layout({0u, 0u, 0xffffffffu}), "the bundle has more than 32 assets"},
      {"32 assets announced, none given", layout({0u, 0u, 32u}), cut},
      {"an asset name past the end", layout({0u, 0u, 1u, 9u, "a"}), cut},
      {"an asset without its data length", layout({0u, 0u, 1u, 1u, "a", "\x01\x00"}), cut},
      {"asset data past the end", layout({0u, 0u, 1u, 1u, "a", 5u, "1234"}), cut},
      {"three bytes after", layout({0u, 0u, 0u, "xyz"}), "3 bytes after the bundle"},
      {"a manifest that isn't UTF-8", layout({2u, "\xff{", 0u, 0u}), "the bundle's manifest isn't UTF-8 text"},
      {"an asset name that isn't UTF-8", layout({0u, 0u, 1u, 1u, "\xc3", 0u}), "the bundle's asset name isn't UTF-8 text"},
      {"module bytes of any value", layout({0u, 3u, std::string("\0\xff\x80", 3), 0u}),
       "=|" + std::string("\0\xff\x80", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(c.input), c.expected) << c.what;
}

TEST(ReadBundle, SizeLimitIsCheckedFirst) {
  // A bundle of exactly the limit is read; one byte more is refused, whatever it holds.
  Bytes exact = layout({0u, static_cast<std::uint32_t>(kBundleMaxBytes - 20), "", 0u});
  // The fixed part of a bundle without assets is 8 bytes of magic and three lengths of 4, hence
  // the 20. The module bytes go in before the last four, which are the asset count.
  exact.insert(exact.end() - 4, kBundleMaxBytes - 20, 0x5a);
  ASSERT_EQ(exact.size(), kBundleMaxBytes);
  auto ok = read_bundle(exact, kBundleMaxBytes);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->module.size(), kBundleMaxBytes - 20);
  exact.push_back(0);
  // Sizes are shown in whole KB, rounded down, so one byte over the limit reads as the same
  // number. The extra byte would also count as leftover after the bundle, but the size is reported
  // because it is tested first.
  EXPECT_EQ(read_outcome(exact), "the bundle is 32768 KB, over the 32768 KB limit");
  // These zeros do not start with the magic either, and again the size wins: 3000 / 1024 is shown
  // as 2.
  EXPECT_EQ(read_outcome(Bytes(3000, 0), 2048), "the bundle is 2 KB, over the 2 KB limit");
}

TEST(WriteBundle, IsTheInverseOfRead) {
  // The cases cover what a length could get wrong: everything empty, a module that begins with a
  // zero byte, and an empty asset between two others.
  const PluginBundle cases[] = {
      {"", {}, {}},
      {R"({"id":"a"})", {0, 97, 115, 109}, {}},
      {"m", {1}, {{"logo.png", {1, 2, 3}}, {"empty", {}}, {"b.txt", bytes("text")}}},
  };
  for (const PluginBundle& bundle : cases) {
    const Bytes written = write_bundle(bundle);
    // For the third bundle this is 20 + 1 + 1, then 19, 13 and 17 for its assets, 71 in all.
    std::size_t expected_size = 20 + bundle.manifest.size() + bundle.module.size();
    for (const BundleAsset& a : bundle.assets) expected_size += 8 + a.name.size() + a.data.size();
    EXPECT_EQ(written.size(), expected_size);
    auto back = read_bundle(written, kBundleMaxBytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bundle);
  }
  // Reading back what was written would still succeed if both sides changed in the same way, so
  // one bundle is also held against fixed bytes.
  EXPECT_EQ(write_bundle(PluginBundle{"M", {7}, {{"n", {9}}}}),
            layout({1u, "M", 1u, "\x07", 1u, 1u, "n", 1u, "\x09"}));
}

TEST(CheckAssetName, PlainNamesThatNameNoDevice) {
  // Many of these are one step from a refused name: `com` lacks the digit, `com10.txt` has one too
  // many, and `conf.txt` and `nul_` only begin like a device.
  const std::vector<std::string> pass = {"logo.png", "a..b", "com", "com10.txt", "lpt", "a-b_c.9", "conf.txt",
                                         "nul_", std::string(64, 'a')};
  for (const std::string& name : pass) EXPECT_TRUE(check_asset_name(name)) << name;
  // Device names are refused in any mix of capitals and with any ending. The last entry is given
  // its length so that the zero byte inside the name reaches the check.
  const std::vector<std::string> fail = {".hidden", "logo.", "con", "CON.txt", "Lpt1.png", "aux.tar.gz", "nul",
                                         "prn.x", "com0", "a b", std::string(65, 'a'), "", "a/b", "a\\b", "é.png",
                                         "..", std::string("a\0b", 3)};
  for (const std::string& name : fail) {
    auto result = check_asset_name(name);
    ASSERT_FALSE(result) << name;
    EXPECT_TRUE(result.error().starts_with("asset `")) << result.error();
  }
  EXPECT_EQ(check_asset_name("CON.txt").error(),
            "asset `CON.txt` must be a plain file name: 1–64 letters, digits, `.`, `-` or `_`");
  // Cut to 40 characters, with no mark that it was cut.
  EXPECT_EQ(check_asset_name(std::string(65, 'a')).error(),
            "asset `" + std::string(40, 'a') + "` must be a plain file name: 1–64 letters, digits, `.`, `-` or `_`");
}

}  // namespace
}  // namespace sketvane::engine
