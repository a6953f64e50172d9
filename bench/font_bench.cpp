// The font database's costs at start-up: building the database from the
// built-in fonts (every face parsed, its character map expanded) and indexing
// the installed fonts under /usr/share/fonts (names only, sparse reads).

#include <benchmark/benchmark.h>

#include "text/builtin_fonts.hpp"
#include "text/font_database.hpp"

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
