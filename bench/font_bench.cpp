// The font database's costs at start-up: building the database from the
// built-in fonts (every face parsed, its character map expanded) and indexing
// the installed fonts under /usr/share/fonts (names only, sparse reads),
// against what a process pays now: the default face of the built-in
// families parsed on first use, the index read back from where an earlier
// process kept it, and only the faces a text's styles match loaded.

#include <benchmark/benchmark.h>

#include "text/builtin_fonts.hpp"
#include "text/font_database.hpp"
#include "text/font_index.hpp"

#include <filesystem>
#include <unistd.h>

namespace text = sketvane::text;

static void BM_BuiltinDatabaseColdStart(benchmark::State& state) {
  for (auto _ : state) {
    auto db = text::FontDatabase::new_builtin();
    benchmark::DoNotOptimize(db.faces.data());
  }
}
BENCHMARK(BM_BuiltinDatabaseColdStart)->Unit(benchmark::kMillisecond);

static void BM_LoadOneBuiltinFace(benchmark::State& state) {
  auto row = text::builtin_fonts()[0];
  for (auto _ : state) {
    auto face = text::FontFace::load(text::FontData::from_static(row.data), 0);
    benchmark::DoNotOptimize(face);
  }
}
BENCHMARK(BM_LoadOneBuiltinFace)->Unit(benchmark::kMillisecond);

static void BM_IndexSystemFontFolder(benchmark::State& state) {
  std::size_t faces = 0;
  std::size_t families = 0;
  for (auto _ : state) {
    text::PendingMap scan;
    text::scan_font_dir("/usr/share/fonts", 0, scan);
    families = scan.size();
    faces = 0;
    for (const auto& [key, family] : scan) faces += family.faces.size();
    benchmark::DoNotOptimize(scan);
  }
  state.counters["families"] = double(families);
  state.counters["faces"] = double(faces);
}
BENCHMARK(BM_IndexSystemFontFolder)->Unit(benchmark::kMillisecond);

static void BM_FirstBuiltinFaceLazily(benchmark::State& state) {
  for (auto _ : state) {
    auto db = text::FontDatabase::new_lazy_builtin();
    benchmark::DoNotOptimize(db.default_face());
  }
}
BENCHMARK(BM_FirstBuiltinFaceLazily)->Unit(benchmark::kMillisecond);

// The index of /usr/share/fonts read back from a kept file (every folder's
// time checked) instead of scanned.
static void BM_KeptFontIndex(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "sketvane-font-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path cache = std::filesystem::path(folder) / "font-index";
  const std::vector<std::filesystem::path> roots = {"/usr/share/fonts"};
  (void)text::cached_font_index(roots, cache);
  std::size_t families = 0;
  for (auto _ : state) {
    auto index = text::cached_font_index(roots, cache);
    families = index.size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["families"] = double(families);
  state.counters["kept"] = std::filesystem::exists(cache) ? 1 : 0;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_KeptFontIndex)->Unit(benchmark::kMillisecond);

// The faces a page of text in a few families and styles asks for, from a
// fresh database over the index of /usr/share/fonts: every face of each
// family loaded (0) against only the face each style matches (1).
static void BM_FacesOfATextPage(benchmark::State& state) {
  const text::PendingMap scan = [] {
    text::PendingMap out;
    text::scan_font_dir("/usr/share/fonts", 0, out);
    return out;
  }();
  const std::pair<const char*, const char*> wanted[] = {
      {"Inter", "Bold"}, {"Inter", "Regular"}, {"Noto Serif", "Regular"}, {"DejaVu Sans", "Italic"},
      {"DejaVu Sans Mono", "Regular"}, {"Liberation Serif", "Regular"}};
  const bool match_only = state.range(0) != 0;
  std::size_t loaded = 0;
  for (auto _ : state) {
    auto db = text::FontDatabase::new_lazy_builtin();
    db.merge_index(scan);
    for (auto [family, style] : wanted) {
      if (match_only) {
        db.load_match(family, style);
      } else {
        db.load_family(family, std::nullopt);
      }
      benchmark::DoNotOptimize(db.match_face(family, style));
    }
    loaded = db.faces.size();
  }
  state.counters["faces"] = double(loaded);
}
BENCHMARK(BM_FacesOfATextPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
