#include "text/font_database.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "text/builtin_fonts.hpp"
#include "text/layout_generation.hpp"
#include "text/test_fonts_p.hpp"

namespace sketvane::text {
namespace {

namespace fs = std::filesystem;
using testing::fixture_path;
using testing::read_fixture;
using testing::TempDir;
using testing::write_file;

// The process-wide database must see only the built-in fonts in tests.
const bool kNoSystemFonts = [] {
  ::setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  return true;
}();

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// A collection declaring `declared` faces, every offset pointing at one copy
// of the font (its table offsets moved along).
std::vector<std::uint8_t> collection_of(const std::vector<std::uint8_t>& font, std::uint32_t declared) {
  std::size_t header = 12 + 4 * std::size_t(declared);
  std::vector<std::uint8_t> out(header, 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, declared);
  for (std::uint32_t i = 0; i < declared; ++i) put32(out, 12 + 4 * i, std::uint32_t(header));
  std::vector<std::uint8_t> moved = font;
  std::size_t tables = (font[4] << 8) | font[5];
  for (std::size_t t = 0; t < tables; ++t) {
    std::size_t rec = 12 + 16 * t + 8;
    std::uint32_t off = (std::uint32_t(font[rec]) << 24) | (font[rec + 1] << 16) | (font[rec + 2] << 8) | font[rec + 3];
    put32(moved, rec, off + std::uint32_t(header));
  }
  out.insert(out.end(), moved.begin(), moved.end());
  return out;
}

// Sorted: the order of a folder's entries is the operating system's.
std::vector<std::string> pending_styles(const PendingMap& map, const std::string& key) {
  std::vector<std::string> out;
  if (auto it = map.find(key); it != map.end()) {
    for (const auto& f : it->second.faces) out.push_back(f.style);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FontDatabase, SystemFontsSwitch) {
  const std::pair<const char*, bool> cases[] = {
      {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"00", true}, {"false", true}, {"no", true},
  };
  for (auto [value, disabled] : cases) EXPECT_EQ(system_fonts_disabled(value), disabled) << (value ? value : "unset");
}

TEST(FontDatabase, DisabledSystemIndexLeavesOnlyBuiltinFaces) {
  auto generation = text_layout_generation();
  set_system_fonts_enabled(true);
  FontDatabase::load();
  with_font_database([](const FontDatabase& db) {
    EXPECT_FALSE(db.system_indexed);
    EXPECT_TRUE(db.pending.empty());
  });
  const FontFacePtr face = match_font("Inter", "Regular");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family + " " + face->style, "Inter Regular");
  EXPECT_EQ(text_layout_generation(), generation) << "nothing merged, nothing to lay out again";
  set_system_fonts_enabled(false);
}

TEST(FontDatabase, BuiltinFacesInTableOrder) {
  auto db = FontDatabase::new_builtin();
  ASSERT_EQ(db.faces.size(), kBuiltinFontCount);
  EXPECT_EQ(db.families.size(), kBuiltinFamilyCount);
  EXPECT_EQ(db.faces[0]->family, "Inter");
  EXPECT_EQ(db.faces[0]->style, "Regular");
  auto rows = builtin_fonts();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(db.faces[i]->family, rows[i].family);
    EXPECT_EQ(db.faces[i]->style, rows[i].style);
  }
  EXPECT_EQ(db.families.at("source sans 3").faces, (std::vector<std::size_t>{24, 25, 26, 27}));
  EXPECT_FALSE(db.system_indexed);
}

TEST(FontDatabase, ScanFollowsTheFileRules) {
  TempDir dir;
  const auto& root = dir.path();
  auto plain = read_fixture("arial_regular.ttf");
  write_file(root / "UPPER.TTF", read_fixture("arial_bold.ttf"));
  write_file(root / ".ttf", read_fixture("lower_family.ttf"));              // a name that is all extension
  write_file(root / "notes.txt", plain);
  write_file(root / "hidden.ttf", read_fixture("hidden.ttf"));
  write_file(root / "nostyle.otf", read_fixture("no_style.ttf"));
  write_file(root / "broken.ttf", {1, 2, 3});
  fs::path deep = root;
  for (int i = 1; i <= 7; ++i) {
    deep /= "d" + std::to_string(i);
    write_file(deep / ("depth" + std::to_string(i) + ".ttf"),
               read_fixture(i == 6 ? "arial_bolditalic.ttf" : "typographic.ttf"));
  }
  // Only depth 6 ("Bold Italic") of the Arial files is wanted; depth 7 of
  // the typographic family is too deep, the others of it are found.
  write_file(root / "many.ttc", collection_of(read_fixture("lower_family.ttf"), 100));
  auto short_collection = collection_of(plain, 100);
  short_collection.resize(200);
  write_file(root / "short.ttc", short_collection);
  {
    // A sparse 70 MB collection: larger than the limit, never opened.
    auto big = collection_of(read_fixture("roboto_installed.ttf"), 1);
    write_file(root / "big.ttc", big);
    fs::resize_file(root / "big.ttc", 70'000'000);
  }

  // Links are followed to their targets; a broken one is skipped.
  TempDir elsewhere;
  write_file(elsewhere.path() / "linked" / "f.ttf", read_fixture("no_style.ttf"));
  fs::create_directory_symlink(elsewhere.path() / "linked", root / "link-dir");
  fs::create_symlink(elsewhere.path() / "gone.ttf", root / "broken-link.ttf");

  PendingMap scan;
  scan_font_dir(root, 0, scan);
  EXPECT_EQ(pending_styles(scan, "arial"), (std::vector<std::string>{"Bold", "Bold Italic"}))
      << "upper-case extension and depth 6";
  EXPECT_EQ(pending_styles(scan, "test display").size(), 5u) << "depths 1-5 and not 7";
  EXPECT_EQ(pending_styles(scan, "aardvark grotesk").size(), 64u) << "collections give at most 64";
  for (std::uint32_t i = 0; i < 64; ++i) EXPECT_EQ(scan["aardvark grotesk"].faces[i].index, i);
  EXPECT_EQ(pending_styles(scan, "nostyle sans"), (std::vector<std::string>{"Regular", "Regular"}))
      << "the file and the one behind the folder link";
  EXPECT_FALSE(scan.contains(".hidden ui"));
  EXPECT_FALSE(scan.contains("roboto"));  // only in the oversized file
  EXPECT_EQ(scan.size(), 4u);
}

TEST(FontDatabase, BuiltinFamiliesShadowInstalledOnes) {
  TempDir dir;
  write_file(dir.path() / "roboto.ttf", read_fixture("roboto_installed.ttf"));
  write_file(dir.path() / "arial.ttf", read_fixture("arial_regular.ttf"));
  PendingMap scan;
  scan_font_dir(dir.path(), 0, scan);
  ASSERT_TRUE(scan.contains("roboto"));
  auto db = FontDatabase::new_builtin();
  db.merge_index(std::move(scan));
  EXPECT_TRUE(db.system_indexed);
  EXPECT_FALSE(db.pending.contains("roboto"));
  EXPECT_TRUE(db.pending.contains("arial"));
  db.load_family("Roboto", std::nullopt);
  for (auto i : db.families.at("roboto").faces) EXPECT_EQ(db.faces[i]->family, "Roboto");
  EXPECT_EQ(db.families.at("roboto").faces.size(), 2u);
}

TEST(FontDatabase, LoadFamilyWithAStyleLoadsOnlyTheBestFace) {
  TempDir dir;
  write_file(dir.path() / "a.ttf", read_fixture("arial_regular.ttf"));
  write_file(dir.path() / "b.ttf", read_fixture("arial_bold.ttf"));
  write_file(dir.path() / "c.ttf", read_fixture("arial_bolditalic.ttf"));
  PendingMap scan;
  scan_font_dir(dir.path(), 0, scan);
  auto db = FontDatabase::new_builtin();
  db.merge_index(std::move(scan));
  db.load_family("ARIAL", "Bold");
  ASSERT_EQ(db.faces.size(), kBuiltinFontCount + 1);
  EXPECT_EQ(db.faces.back()->style, "Bold");
  EXPECT_EQ(db.pending.at("arial").faces.size(), 2u);
  // find_face matches among what is loaded and loads no more.
  EXPECT_EQ(db.find_face("Arial", "Regular")->style, "Bold");
  db.load_family("Arial", std::nullopt);
  EXPECT_EQ(db.faces.size(), kBuiltinFontCount + 3);
  EXPECT_FALSE(db.pending.contains("arial"));
  EXPECT_EQ(db.match_face("arial", "Regular")->style, "Regular");
  EXPECT_EQ(db.style_names("Arial"), (std::vector<std::string>{"Regular", "Bold", "Bold Italic"}));
  // The installed family is listed once, among the built-in ones.
  auto names = db.family_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Arial"), 1);
}

TEST(FontDatabase, FaceThatVanishedIsGoneForGood) {
  TempDir dir;
  write_file(dir.path() / "a.ttf", read_fixture("arial_regular.ttf"));
  PendingMap scan;
  scan_font_dir(dir.path(), 0, scan);
  fs::remove(dir.path() / "a.ttf");
  auto db = FontDatabase::new_builtin();
  db.merge_index(std::move(scan));
  db.load_family("Arial", std::nullopt);
  EXPECT_EQ(db.faces.size(), kBuiltinFontCount);
  EXPECT_FALSE(db.pending.contains("arial"));
  EXPECT_FALSE(db.match_face("Arial", "Regular"));
}

// A font file that grew past the limit after the scan (a file being
// written, a name swapped for another) is refused when it is loaded, on
// the opened file rather than its size at the scan.
TEST(FontDatabase, AFileThatGrewPastTheLimitIsNotLoaded) {
  TempDir dir;
  write_file(dir.path() / "a.ttf", read_fixture("arial_regular.ttf"));
  PendingMap scan;
  scan_font_dir(dir.path(), 0, scan);
  ASSERT_TRUE(scan.contains("arial"));
  fs::resize_file(dir.path() / "a.ttf", kMaxFontFileSize + 1);  // sparse: no disk space
  auto db = FontDatabase::new_builtin();
  db.merge_index(std::move(scan));
  db.load_family("Arial", std::nullopt);
  EXPECT_EQ(db.faces.size(), kBuiltinFontCount);
  EXPECT_FALSE(db.match_face("Arial", "Regular"));
}

TEST(FontDatabase, StyleWeightAndPendingScore) {
  const std::pair<const char*, std::int32_t> weights[] = {
      {"W6", 600}, {"w 9", 900}, {"W10", 400}, {"W0", 0}, {"w+3", 300}, {"W-3", 300} /* the hyphen goes when normalising */, {"w-", 400}, {"W05", 500},
      {"Bold", 700}, {"Semi-Bold Italic", 600}, {"Regular", 400},
  };
  for (auto [style, want] : weights) EXPECT_EQ(style_weight(style), want) << style;
  EXPECT_EQ(pending_face_score({"x", "Italic", 0}, "Semibold", 400), 1001);
  EXPECT_EQ(pending_face_score({"x", "Bold", 0}, "Semibold", 400), 301);
  EXPECT_EQ(pending_face_score({"x", "Semi Bold", 0}, "semibold", 400), 0);
}

TEST(FontMatching, ChoosesByStyleInstanceThenNearest) {
  struct Case {
    const char* family;
    const char* style;
    const char* want_family;
    const char* want_style;
  };
  const Case cases[] = {
      {"inter", "Bold", "Inter", "Bold"},
      {"Nowhere Sans", "Bold", "Inter", "Regular"},
      {"Helvetica", "Bold", "Inter", "Regular"},
      {"Inter", "Bold Italic", "Inter", "Italic"},  // 300 beats 1000, 1100, 1300
      {"Inter", "semi-bold", "Inter", "SemiBold"},
      {"Roboto", "Black Italic", "Roboto", "Italic Variable"},
      {"Roboto", "Bold", "Roboto", "Variable"},
      {"Lato", "Black", "Lato", "Bold"},
      {"Liberation Mono", "Light Italic", "Liberation Mono", "Italic"},
  };
  for (const auto& c : cases) {
    auto face = match_font(c.family, c.style);
    ASSERT_TRUE(face) << c.family;
    EXPECT_EQ(face->family, c.want_family) << c.family << " " << c.style;
    EXPECT_EQ(face->style, c.want_style) << c.family << " " << c.style;
  }
  auto roboto = match_font("Roboto", "Black Italic");
  auto inst = named_instance(*roboto, "black italic");
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->coords[0], 900);
  EXPECT_FALSE(named_instance(*match_font("Inter", "Bold"), "Bold"));
}

TEST(FontMatching, SlantPenaltiesAndDuplicateStyles) {
  TempDir dir;
  write_file(dir.path() / "1.ttf", read_fixture("axis_static.ttf"));
  write_file(dir.path() / "2.ttf", read_fixture("axis_var.ttf"));
  write_file(dir.path() / "3.ttf", read_fixture("axis_italic.ttf"));
  auto db = FontDatabase::new_builtin();
  // Fixed load order, whatever the folder listing's order.
  PendingMap scan;
  scan["axis sans"] = {"Axis Sans",
                       {{dir.path() / "1.ttf", "Book", 0}, {dir.path() / "2.ttf", "Variable", 0}}};
  db.merge_index(scan);
  db.load_family("Axis Sans", std::nullopt);
  // An upright variable face with an "ital" axis (500) beats an upright
  // static face (1000) for an italic request.
  EXPECT_EQ(db.match_face("Axis Sans", "Italic")->style, "Variable");
  // A named instance matches when no face has the style's name.
  EXPECT_EQ(db.match_face("Axis Sans", "wide")->style, "Variable");
  // "Book" is offered by the static face and by an instance: listed once.
  EXPECT_EQ(db.style_names("Axis Sans"), (std::vector<std::string>{"Book", "Wide"}));

  db.add_face(*FontFace::load(FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(
                                  read_fixture("axis_italic.ttf"))),
                              0));
  // ...but loses to an italic face (0).
  EXPECT_EQ(db.match_face("Axis Sans", "Italic")->style, "Oblique Italic");
}

// Every fixture font in one folder, indexed: families of several faces
// (Arial), faces without OS/2 or with a weight of 0, slanted by flag or by
// name, and variable faces.
struct FixtureFolder {
  TempDir dir;
  PendingMap scan;
  FixtureFolder() {
    for (const auto& entry : fs::directory_iterator(fixture_path(""))) {
      const auto ext = entry.path().extension();
      if (ext == ".ttf" || ext == ".otf") write_file(dir.path() / entry.path().filename(), read_fixture(entry.path().filename().string()));
    }
    scan_font_dir(dir.path(), 0, scan);
  }
  FontDatabase database() const {
    auto db = FontDatabase::new_lazy_builtin();
    db.merge_index(scan);
    return db;
  }
};

TEST(FontDatabase, IndexedTraitsAreWhatLoadingGives) {
  FixtureFolder fonts;
  std::size_t seen = 0;
  for (const auto& [key, family] : fonts.scan) {
    for (const auto& pf : family.faces) {
      std::ifstream in(pf.path, std::ios::binary);
      auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                     std::istreambuf_iterator<char>());
      auto face = FontFace::load(FontData::from_shared(bytes), pf.index, std::nullopt, pf.style);
      if (!face) continue;
      ++seen;
      const std::string name = pf.path.filename().string();
      EXPECT_TRUE(pf.traits) << name;
      EXPECT_EQ(pf.weight, (*face)->weight) << name;
      EXPECT_EQ(pf.italic, (*face)->italic) << name;
      // Matching trusts a face that is not variable to have no axes or
      // named instances once loaded.
      if (!pf.variable) {
        EXPECT_TRUE((*face)->axes.empty() && (*face)->instances.empty()) << name;
      }
    }
  }
  EXPECT_GT(seen, 20u);
}

TEST(FontMatching, LoadingOnlyTheMatchGivesWhatTheWholeFamilyGives) {
  FixtureFolder fonts;
  const char* styles[] = {"Regular", "Bold",  "Italic", "Bold Italic", "Black", "Light Italic",
                          "Book",    "Wide",  "Semibold", "Oblique",   "W3",    "Thin"};
  std::vector<std::string> families;
  for (const auto& [key, family] : fonts.scan) families.push_back(family.name);
  for (const auto& row : builtin_fonts()) families.emplace_back(row.family);
  auto id = [](const FontFacePtr& f) {
    return f ? f->family + "/" + f->style + "/" + std::to_string(f->weight) + "/" + std::to_string(f->index) : "none";
  };
  for (const auto& family : families) {
    auto whole = fonts.database();
    whole.load_family(family, std::nullopt);
    // One database asked for every style in turn (each answer loaded on top
    // of the ones before), and a fresh one for each style.
    auto in_turn = fonts.database();
    for (const char* style : styles) {
      const auto want = id(whole.match_face(family, style));
      in_turn.load_match(family, style);
      EXPECT_EQ(id(in_turn.match_face(family, style)), want) << family << " " << style << " in turn";
      auto fresh = fonts.database();
      fresh.load_match(family, style);
      EXPECT_EQ(id(fresh.match_face(family, style)), want) << family << " " << style;
    }
  }
}

TEST(FontMatching, MatchLoadsOnlyTheFaceItGives) {
  FixtureFolder fonts;
  auto db = fonts.database();
  auto arial_faces = [&] {
    auto it = db.families.find("arial");
    return it == db.families.end() ? 0u : it->second.faces.size();
  };
  // The exact style, then the nearest weight: a loaded Bold (100 away) is
  // nearer to Semibold than the Regular not loaded (200), and Light needs
  // the Regular.
  const std::pair<const char*, std::size_t> steps[] = {{"Bold", 1}, {"Bold", 1}, {"Semibold", 1}, {"Light", 2},
                                                       {"Bold Italic", 3}};
  for (auto [style, loaded] : steps) {
    db.load_match("Arial", style);
    EXPECT_EQ(arial_faces(), loaded) << style;
  }
  EXPECT_FALSE(db.pending.contains("arial"));
  // A built-in family parses only the face asked for.
  db.load_match("Inter", "Bold");
  EXPECT_EQ(db.families.at("inter").faces.size(), 1u);
  EXPECT_EQ(db.match_face("Inter", "Bold")->style, "Bold");
  // A face the index names that can no longer be read is passed over for
  // the next best (Regular, 300 away, before Bold Italic's slant).
  auto gone = fonts.database();
  for (auto& pf : gone.pending.at("arial").faces) {
    if (pf.style == "Bold") pf.path = fonts.dir.path() / "vanished.ttf";
  }
  gone.load_match("Arial", "Bold");
  EXPECT_EQ(gone.match_face("Arial", "Bold")->style, "Regular");
  EXPECT_EQ(gone.families.at("arial").faces.size(), 1u);
}

TEST(FontMatching, FallbacksAndCharacterLookup) {
  std::vector<std::string> got;
  with_font_database_mut([&](FontDatabase& db) {
    for (const auto& f : db.fallback_faces()) got.push_back(f->family + " " + f->style);
  });
  EXPECT_EQ(got, (std::vector<std::string>{"Inter Regular", "BIZ UDPGothic Regular", "Noto Sans Arabic Regular"}));

  const std::vector<std::string> families = {"Nowhere", "Inter", "Noto Sans Thai", "BIZ UDPGothic"};
  EXPECT_EQ(face_with_char(U'A', families)->family, "Inter");
  EXPECT_EQ(face_with_char(U'\u0E01', families)->family, "Noto Sans Thai");
  EXPECT_EQ(face_with_char(U'\u3042', families)->family, "BIZ UDPGothic");
  EXPECT_FALSE(face_with_char(U'\u0627', families));
  // The Japanese mincho covers kana and kanji as well as Latin.
  const std::vector<std::string> mincho = {"Shippori Mincho"};
  for (char32_t cp : {U'A', U'\u3042', U'\u6F22'}) EXPECT_TRUE(face_with_char(cp, mincho)) << std::uint32_t(cp);
}

TEST(FontQueries, FamilyAndStyleLists) {
  auto names = font_family_names();
  ASSERT_EQ(names.size(), kBuiltinFamilyCount);
  EXPECT_EQ(names.front(), "BIZ UDMincho");
  EXPECT_EQ(names.back(), "Source Serif 4");

  EXPECT_EQ(family_style_names("Inter"), (std::vector<std::string>{"Regular", "Italic", "SemiBold", "Bold"}));
  EXPECT_TRUE(family_style_names("Nowhere Sans").empty());
  auto montserrat = family_style_names("montserrat");
  const std::vector<std::string> want = {
      "Thin", "Thin Italic", "ExtraLight", "ExtraLight Italic", "Light", "Light Italic", "Regular", "Italic",
      "Medium", "Medium Italic", "SemiBold", "SemiBold Italic", "Bold", "Bold Italic", "ExtraBold",
      "ExtraBold Italic", "Black", "Black Italic"};
  EXPECT_EQ(montserrat, want);

  // A family with a lower-case first letter sorts among the others.
  auto db = FontDatabase::new_builtin();
  PendingMap scan;
  scan["aardvark grotesk"] = {"aardvark grotesk", {{fixture_path("lower_family.ttf"), "Regular", 0}}};
  db.merge_index(std::move(scan));
  auto with_pending = db.family_names();
  ASSERT_EQ(with_pending.size(), kBuiltinFamilyCount + 1);
  EXPECT_EQ(with_pending.front(), "aardvark grotesk");
  EXPECT_TRUE(db.pending.contains("aardvark grotesk")) << "listing loads nothing";
}

}  // namespace
}  // namespace sketvane::text
