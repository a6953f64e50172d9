// The validator against wabt's wasm-validate (with SIMD off, which leaves
// exactly the feature set the sandbox accepts): every module of the corpus,
// and a fixed set of truncations and byte changes of each valid one, is
// accepted by one exactly when it is accepted by the other. Only the
// verdicts are compared; the texts are our own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "plugin/wasm_module_p.hpp"
#include "plugin/wasm_test_support.hpp"

namespace sketvane::plugin {
namespace {

namespace fs = std::filesystem;

struct Sample {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The flags a corpus file asks wat2wasm for, from a first line
// ";; flags: ...".
std::string wat_flags(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  constexpr std::string_view kTag = ";; flags: ";
  return line.starts_with(kTag) ? line.substr(kTag.size()) : std::string();
}

std::vector<Sample> corpus() {
  std::vector<Sample> samples;
  for (const char* folder : {"exec", "traps", "invalid"}) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(testing::plugin_data(folder)))
      if (entry.path().extension() == ".wat") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
      samples.push_back({std::string(folder) + "/" + f.filename().string(),
                         testing::wat_file(f, "--no-check " + wat_flags(f))});
  }
  samples.push_back({"c/compute.c", testing::c_module(testing::plugin_data("c/compute.c"), "-mbulk-memory")});
  samples.push_back({"c/echo_plugin.c",
                     testing::c_module(testing::plugin_data("c/echo_plugin.c"), "-mbulk-memory", "--allow-undefined")});
  return samples;
}

// Deterministic damage: cuts at spread-out lengths and single bytes set to
// values that mean something in the format (section ids, end, value types,
// prefixes, large counts).
std::vector<Sample> mutations(const Sample& s) {
  std::vector<Sample> out;
  const std::size_t n = s.bytes.size();
  for (std::size_t k = 1; k <= 6; ++k) {
    const std::size_t cut = 8 + (n - 8) * k / 7;
    if (cut < n) out.push_back({s.name + fmt::format(" cut at {}", cut), {s.bytes.begin(), s.bytes.begin() + cut}});
  }
  static constexpr std::uint8_t kValues[] = {0x00, 0x01, 0x0B, 0x7F, 0x7B, 0x40, 0x60, 0xFC, 0xFD, 0xFF, 0x80, 0x0D};
  std::uint32_t seed = 2463534242u ^ static_cast<std::uint32_t>(n);
  for (int k = 0; k < 24 && n > 8; ++k) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    const std::size_t at = 8 + seed % (n - 8);
    Sample m{s.name + fmt::format(" byte {} = {:#x}", at, kValues[k % std::size(kValues)]), s.bytes};
    m.bytes[at] = kValues[k % std::size(kValues)];
    if (m.bytes != s.bytes) out.push_back(std::move(m));
  }
  return out;
}

// Modules where wasm-validate 1.0.32 is known to be wrong, and we are not.
bool oracle_is_wrong(std::string_view name) {
  // It lets call_indirect go through a table of extern references.
  return name == "invalid/call_indirect_externref.wat";
}

TEST(WasmValidateDifferential, VerdictsAgreeWithWasmValidate) {
  std::vector<Sample> samples = corpus();
  const std::size_t originals = samples.size();
  for (std::size_t i = 0; i < originals; ++i) {
    if (!wasm::decode_module(samples[i].bytes)) continue;
    for (Sample& m : mutations(samples[i])) samples.push_back(std::move(m));
  }
  base::testing::TempDir dir;
  int accepted = 0, refused = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const auto path = testing::write_temp(dir, fmt::format("{}.wasm", i), s.bytes);
    const auto oracle =
        base::testing::run_tool("wasm-validate --disable-simd --ignore-custom-section-errors '" + path.string() + "'");
    const bool theirs = oracle.status == 0;
    const auto ours = wasm::decode_module(s.bytes);
    if (oracle_is_wrong(s.name)) {
      EXPECT_FALSE(ours) << s.name;
      continue;
    }
    EXPECT_EQ(ours.has_value(), theirs) << s.name << "\n ours: " << (ours ? "valid" : ours.error())
                                        << "\n wasm-validate: " << oracle.output;
    (ours ? accepted : refused) += 1;
  }
  // The corpus is worth something only when it has both kinds.
  EXPECT_GT(accepted, 20);
  EXPECT_GT(refused, 100);
}

TEST(WasmValidateDifferential, RefusedFeaturesNameThemselves) {
  const std::pair<const char*, const char*> cases[] = {
      {"invalid/simd.wat", "SIMD"},
      {"invalid/threads.wat", "threads"},
      {"invalid/atomics.wat", "threads"},
      {"invalid/tail_call.wat", "tail calls"},
      {"invalid/exceptions.wat", "exception handling"},
      {"invalid/memory64.wat", "64-bit memories"},
      {"invalid/two_memories.wat", "more than one memory"},
  };
  for (const auto& [file, words] : cases) {
    const fs::path path = testing::plugin_data(file);
    const auto decoded = wasm::decode_module(testing::wat_file(path, "--no-check " + wat_flags(path)));
    ASSERT_FALSE(decoded) << file;
    EXPECT_NE(decoded.error().find(words), std::string::npos) << file << ": " << decoded.error();
  }
}

}  // namespace
}  // namespace sketvane::plugin
