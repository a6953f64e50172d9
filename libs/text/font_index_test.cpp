/*
 * Exercises the font index on real folders in a temporary directory, and the lazily loaded
 * built-in fonts against the eager ones. Fonts lays out the same roots for the tests that scan,
 * dated back so that a scan may be kept; those tests then change files, folder times or kept
 * bytes. The kept form is also put together by hand, since that allows a right checksum over wrong
 * fields.
 */
#include "text/font_index.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "base/hash.hpp"
#include "text/builtin_fonts.hpp"
#include "text/test_fonts_p.hpp"

namespace sketvane::text {
namespace {

namespace fs = std::filesystem;
using testing::read_fixture;
using testing::TempDir;
using testing::write_file;

void write_font(const fs::path& path, const char* fixture) { write_file(path, read_fixture(fixture)); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Folders made by a test are dated an hour back: a scan does not keep an
// index of folders that changed within the last moments.
void date_back(const fs::path& folder) {
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// Two font folders, one with a subfolder, and a third root that does not
// exist yet.
struct Fonts {
  TempDir dir;
  std::vector<fs::path> roots;
  Fonts() {
    write_font(dir.path() / "a" / "arial.ttf", "arial_regular.ttf");
    write_font(dir.path() / "a" / "sub" / "bold.ttf", "arial_bold.ttf");
    write_font(dir.path() / "b" / "roboto.ttf", "roboto_installed.ttf");
    // Dated only after every file is in place, because adding an entry moves its folder's time to
    // now.
    for (const char* folder : {"a/sub", "a", "b"}) date_back(dir.path() / folder);
    roots = {dir.path() / "a", dir.path() / "b", dir.path() / "later"};
  }
};

std::vector<std::string> family_keys(const PendingMap& map) {
  std::vector<std::string> out;
  for (const auto& [key, family] : map) out.push_back(key);
  return out;
}

TEST(FontIndex, ScanNotesEveryFolderAndRoundTrips) {
  Fonts fonts;
  const FontIndex index = scan_font_index(fonts.roots);
  EXPECT_EQ(family_keys(index.families), (std::vector<std::string>{"arial", "roboto"}));
  // One face lies in "a" and one in "a/sub": the subfolder is scanned too, and both land under one
  // key.
  EXPECT_EQ(index.families.at("arial").faces.size(), 2u);
  // These are a, a/sub, b and the missing "later", which is noted so that creating it makes the
  // index stale.
  ASSERT_EQ(index.folders.size(), 4u);
  EXPECT_EQ(index.folders.back(), (FolderStamp{(fonts.dir.path() / "later").string(), kMissingFolder}));
  EXPECT_TRUE(font_index_current(index, fonts.roots));

  const std::string kept = encode_font_index(index);
  const auto read = decode_font_index(kept);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->roots, index.roots);
  EXPECT_EQ(read->folders, index.folders);
  // Encoding again compares each field the form holds, the families included, without comparing
  // them one by one.
  EXPECT_EQ(encode_font_index(*read), kept);
  const auto& face = read->families.at("roboto").faces.at(0);
  EXPECT_EQ(face.path, fonts.dir.path() / "b" / "roboto.ttf");
  EXPECT_EQ(face.index, 0u);
}

TEST(FontIndex, DamagedTextIsNoIndex) {
  Fonts fonts;
  const std::string kept = encode_font_index(scan_font_index(fonts.roots));
  // Every cut, and every byte changed, is refused.
  for (std::size_t size = 0; size < kept.size(); ++size)
    EXPECT_FALSE(decode_font_index(std::string_view(kept).substr(0, size))) << "cut at " << size;
  // One flipped bit is enough: in the header it fails the comparison, further on the checksum, and
  // in the last 8 bytes the checksum itself no longer fits the body.
  for (std::size_t at = 0; at < kept.size(); ++at) {
    std::string changed = kept;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(decode_font_index(changed)) << "byte " << at;
  }
  EXPECT_FALSE(decode_font_index(kept + "x"));
  EXPECT_FALSE(decode_font_index(""));
}

// A kept index with its checksum made right over whatever body it has.
std::string kept_form(std::string_view header, std::string_view body) {
  std::string out(header);
  out.append(body);
  // Covers the header as well, as the decoder expects, so a case fails on the field it changes and
  // not on its checksum.
  const std::uint64_t sum = base::siphash13(out);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
  return out;
}

TEST(FontIndex, FacesOutOfRangeOrAnOlderFormAreNoIndex) {
  // One root, no folders, one family of one face: path, style, face index,
  // weight, flags.
  auto body = [](std::string_view face_tail) {
    // The length is given because the text holds NULs: 27 bytes, ending with the 0 of the face
    // index. The literals are split so that \x01 doesn't take the "a" or "A" after it as another
    // hex digit.
    return std::string("\x01\x02/r\x00\x01\x01" "a\x01" "A\x01\x06/r/a.f\x07Regular\x00", 27) + std::string(face_tail);
  };
  struct Case {
    const char* what;
    std::string kept;
    bool decodes;
  };
  // 90 03 is 400 (0x10 + 3 * 128) and 80 80 04 is 65536 (4 * 16384), one past the largest weight.
  // Flag 1 is italic; 4 is the first bit without a meaning. The last case has a right checksum and
  // is refused by its header.
  const Case cases[] = {
      {"a whole face", kept_form("sketvane font index 2\n", body(std::string("\x90\x03\x01", 3))), true},
      {"weight past 16 bits", kept_form("sketvane font index 2\n", body(std::string("\x80\x80\x04\x00", 4))), false},
      {"unknown flag", kept_form("sketvane font index 2\n", body(std::string("\x90\x03\x04", 3))), false},
      {"no flags", kept_form("sketvane font index 2\n", body(std::string("\x90\x03", 2))), false},
      {"the older form without traits", kept_form("sketvane font index 1\n", body("")), false},
  };
  for (const auto& c : cases) {
    const auto index = decode_font_index(c.kept);
    EXPECT_EQ(index.has_value(), c.decodes) << c.what;
    if (!index) continue;
    const auto& face = index->families.at("a").faces.at(0);
    EXPECT_TRUE(face.traits);
    EXPECT_EQ(face.weight, 400);
    EXPECT_TRUE(face.italic);
    EXPECT_FALSE(face.variable);
    EXPECT_EQ(encode_font_index(*index), c.kept);
  }
}

TEST(FontIndex, ChangedFoldersMakeItStale) {
  struct Case {
    const char* name;
    std::function<void(Fonts&)> change;
  };
  // Each change shows in something the index notes. Removing sub/bold.ttf moves the time of
  // "a/sub" but not of "a", so subfolders need stamps of their own; dropping a root moves no time
  // at all and is caught by the list.
  const Case cases[] = {
      {"a font added", [](Fonts& f) { write_font(f.dir.path() / "b" / "more.ttf", "arial_bold.ttf"); }},
      {"a font removed in a subfolder", [](Fonts& f) { fs::remove(f.dir.path() / "a" / "sub" / "bold.ttf"); }},
      {"a missing root made", [](Fonts& f) { fs::create_directory(f.dir.path() / "later"); }},
      {"a root removed", [](Fonts& f) { fs::remove_all(f.dir.path() / "b"); }},
      {"another list of roots", [](Fonts& f) { f.roots.pop_back(); }},
  };
  for (const Case& c : cases) {
    Fonts fonts;
    const FontIndex index = scan_font_index(fonts.roots);
    ASSERT_TRUE(font_index_current(index, fonts.roots)) << c.name;
    c.change(fonts);
    EXPECT_FALSE(font_index_current(index, fonts.roots)) << c.name;
  }
}

TEST(FontIndex, KeptIndexIsUsedOnlyWhileCurrentAndIntact) {
  Fonts fonts;
  // Beside the roots, not inside one, so writing it moves no noted time. Its folders don't exist
  // yet and have to be made along with it.
  const fs::path cache = fonts.dir.path() / "cache" / "sketvane" / "font-index";
  EXPECT_EQ(family_keys(cached_font_index(fonts.roots, cache)), (std::vector<std::string>{"arial", "roboto"}));
  ASSERT_TRUE(fs::exists(cache)) << "the scan was kept";

  // A kept index that is current is taken as it stands: one naming a family
  // that no folder holds proves that no scan ran.
  auto kept = decode_font_index(read_file(cache));
  ASSERT_TRUE(kept);
  // Only the families change; the roots and stamps stay, so the index still counts as current.
  kept->families["kept only"] = {"Kept Only", {{fonts.dir.path() / "nowhere.ttf", "Regular", 0}}};
  write_file(cache, encode_font_index(*kept));
  EXPECT_EQ(family_keys(cached_font_index(fonts.roots, cache)),
            (std::vector<std::string>{"arial", "kept only", "roboto"}));

  // Damaged: scanned again and kept anew.
  std::string damaged = read_file(cache);
  damaged[damaged.size() / 2] ^= 1;
  write_file(cache, damaged);
  EXPECT_EQ(family_keys(cached_font_index(fonts.roots, cache)), (std::vector<std::string>{"arial", "roboto"}));
  ASSERT_TRUE(decode_font_index(read_file(cache)));

  // Stale: a folder changed, so its new font is found.
  write_file(cache, encode_font_index(*kept));
  fs::remove(fonts.dir.path() / "b" / "roboto.ttf");
  // The time still differs from the noted one, being an hour before a later moment, yet is old
  // enough for the new scan to be kept. Without this the file would stay as written above and the
  // last check would fail.
  date_back(fonts.dir.path() / "b");
  EXPECT_EQ(family_keys(cached_font_index(fonts.roots, cache)), (std::vector<std::string>{"arial"}));
  auto rewritten = decode_font_index(read_file(cache));
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(family_keys(rewritten->families), (std::vector<std::string>{"arial"}));
}

TEST(FontIndex, ScanOfFoldersThatJustChangedIsNotKept) {
  Fonts fonts;
  write_font(fonts.dir.path() / "a" / "new.ttf", "arial_bold.ttf");  // "a" changed now
  const fs::path cache = fonts.dir.path() / "cache" / "font-index";
  EXPECT_EQ(family_keys(cached_font_index(fonts.roots, cache)), (std::vector<std::string>{"arial", "roboto"}));
  EXPECT_FALSE(fs::exists(cache));
  // Without a place to keep it the scan is all there is.
  EXPECT_EQ(cached_font_index(fonts.roots, std::nullopt).size(), 2u);
}

TEST(FontDatabase, LazyBuiltinFamiliesMatchTheEagerOnes) {
  FontDatabase eager = FontDatabase::new_builtin();
  FontDatabase lazy = FontDatabase::new_lazy_builtin();
  EXPECT_TRUE(lazy.faces.empty()) << "nothing parsed before it is asked for";
  EXPECT_EQ(lazy.family_names(), eager.family_names());
  const char* styles[] = {"Regular", "Bold", "Italic", "Bold Italic", "SemiBold", "Black", "Light Italic"};
  for (const auto& row : builtin_fonts()) {
    for (const char* style : styles) {
      const FontFacePtr want = eager.match_face(row.family, style);
      const FontFacePtr got = lazy.find_face(row.family, style);
      ASSERT_TRUE(want && got) << row.family << " " << style;
      // Compares what each database answered, not what was asked, so where a family lacks a style
      // both must settle on the same face.
      EXPECT_EQ(got->family + "/" + got->style, want->family + "/" + want->style) << style;
    }
  }
  // Every family was asked for, so nothing is left to load, and the count shows that no face was
  // added twice.
  EXPECT_TRUE(lazy.builtin_pending.empty());
  EXPECT_EQ(lazy.faces.size(), kBuiltinFontCount);

  // An installed family of a built-in name stays shadowed, loaded or not.
  FontDatabase fresh = FontDatabase::new_lazy_builtin();
  PendingMap scan;
  scan["roboto"] = {"Roboto", {{"/nowhere/roboto.ttf", "Regular", 0}}};
  scan["arial"] = {"Arial", {{"/nowhere/arial.ttf", "Regular", 0}}};
  fresh.merge_index(std::move(scan));
  EXPECT_FALSE(fresh.pending.contains("roboto"));
  EXPECT_TRUE(fresh.pending.contains("arial"));
  EXPECT_EQ(fresh.default_face()->family, "Inter");
  EXPECT_EQ(fresh.faces.size(), 1u) << "only Inter Regular was parsed";
  fresh.load_builtin();
  // Inter Regular was already parsed and must not be added again, or the count would be one
  // higher.
  EXPECT_EQ(fresh.faces.size(), kBuiltinFontCount);
  EXPECT_EQ(fresh.faces.back()->family, builtin_fonts().back().family);
}

}  // namespace
}  // namespace sketvane::text
