/*
 * Tests the published library on archives built in memory, some filled by the real writer, others
 * by hand so that parts can be missing, broken or out of step with each other. The archives are
 * opened again and read through read_published_library, and the results are compared with the
 * source design, the exact error text or what the byte budget allows. The manifest writer and the
 * hash rule have tests of their own.
 */
#include "format/published_library.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "format/envelope.hpp"
#include "format/versions_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::archive_of;
using testing::document_with_images;
using testing::finish_and_open;
using testing::hash_of;

std::string text_of(const doc::Document& d) { return document_text(d).value_or(""); }

// The asset lists stay empty, so a test adds just the entries it is about.
doc::LibraryManifest manifest_of(std::string id) {
  doc::LibraryManifest m;
  m.id = std::move(id);
  m.name = "Kit";
  m.version = 3;
  m.description = "shared parts";
  m.time = 99;
  return m;
}

TEST(LibraryManifestWriter, KeepsDeclaredKeyOrder) {
  doc::LibraryManifest m = manifest_of("lib");
  // These initialisers are positional: id, name, set, version and published for a component, in
  // the order of the keys expected below.
  m.components.push_back({12, "Button", true, 2, true});
  m.styles.push_back({"S:1", "Red", "FILL", 1, false});
  m.collections.push_back({"C:1", "Colors", 1, true});
  m.variables.push_back({"V:1", "primary", "C:1", "COLOR", 4, true});
  std::string out;
  ASSERT_TRUE(write_library_manifest(m, out).has_value());
  // Comparing the whole text fixes the key order and the absence of spaces, which parsing it and
  // comparing values would not notice.
  EXPECT_EQ(out, R"({"id":"lib","name":"Kit","version":3,"description":"shared parts","time":99,)"
                 R"("components":[{"id":12,"name":"Button","set":true,"version":2,"published":true}],)"
                 R"("styles":[{"id":"S:1","name":"Red","type":"FILL","version":1,"published":false}],)"
                 R"("collections":[{"id":"C:1","name":"Colors","version":1,"published":true}],)"
                 R"("variables":[{"id":"V:1","name":"primary","collection":"C:1","type":"COLOR","version":4,)"
                 R"("published":true}]})");
}

TEST(LibraryImageHashRule, LettersAndDigitsUpTo128) {
  EXPECT_TRUE(is_valid_library_image_hash(hash_of('a')));
  // 128 and 129 characters sit on the two sides of the limit, and the capital F shows that upper
  // case is allowed here, unlike in is_image_hash.
  EXPECT_TRUE(is_valid_library_image_hash(std::string(128, 'F')));
  EXPECT_FALSE(is_valid_library_image_hash(std::string(129, 'f')));
  EXPECT_FALSE(is_valid_library_image_hash(""));
  EXPECT_FALSE(is_valid_library_image_hash("ab-cd"));
  EXPECT_FALSE(is_valid_library_image_hash("../x"));
}

// The image the design already wrote is shared, the library's own image
// goes under library/images/, and bad hashes go nowhere.
TEST(PublishedLibrary, RoundTripsThroughTheArchive) {
  const std::string shared = hash_of('a');
  const std::string own = hash_of('b');
  // One hash breaks the rule by a character, the other by its length of 129. `own` and `shared`
  // both pass, so it is `written` that tells them apart.
  const std::string dashed = "b-" + std::string(10, '1');
  const std::string too_long(129, 'c');
  const auto design = document_with_images("Library", {shared, own, dashed, too_long});
  doc::PublishedLibrary library{manifest_of("lib_1"), design};

  ArchiveWriter writer;
  const auto current = document_with_images("Current", {shared});
  // The shared image is put under images/ before the library is written, and its hash is passed on
  // as already written.
  ASSERT_TRUE(writer.add_entry("images/" + shared, "bytes of a", Compression::Stored).has_value());
  ASSERT_TRUE(write_published_library(writer, library, HashSet{shared}).has_value());
  auto archive = finish_and_open(writer);
  ASSERT_TRUE(archive.reader);
  EXPECT_EQ(archive.reader->entry_names(),
            (std::vector<std::string>{"images/" + shared, "library/manifest.json", "library/document.json",
                                      "library/images/" + own}));

  // `loaded` holds the current document's images, hence the shared hash but not the library's own,
  // which has to be read from the archive.
  const ImageMap loaded = testing::loaded_from({current});
  auto read = read_published_library(*archive.reader, loaded, UINT64_MAX);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  ASSERT_TRUE(*read);
  // The manifest comes back unchanged because its lists are empty and its name and description are
  // short, leaving nothing to drop or cut.
  EXPECT_EQ((*read)->manifest, library.manifest);
  const doc::Document& back = *(*read)->document;
  doc::Document expected = *design;
  expected.images.erase(dashed);
  expected.images.erase(too_long);
  // Read back from its entry, the library's own image is sized from its
  // bytes, which are no picture.
  expected.images.update(own, [](doc::ImageValue& v) { v.width = v.height = 0; });
  EXPECT_EQ(text_of(back), text_of(expected));
  ASSERT_EQ(back.images.size(), 2u);
  // Shared with the file's loaded image, not read again.
  EXPECT_EQ(back.images.at(shared).bytes, loaded.at(shared).bytes);
  EXPECT_EQ(*back.images.at(own).bytes, *design->images.at(own).bytes);
}

TEST(PublishedLibrary, FileWithoutManifestHasNone) {
  // The design entry is there, but the manifest alone decides whether the file has a library.
  auto archive = archive_of({{"library/document.json", text_of(doc::Document("L"))}});
  ASSERT_TRUE(archive.reader);
  auto read = read_published_library(*archive.reader, {}, UINT64_MAX);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, nullptr);
}

TEST(PublishedLibrary, RefusesBrokenParts) {
  const std::string doc = text_of(doc::Document("L"));
  // The manifest is checked before the design is read, so the first four cases fail although a
  // readable design is present. In the trailing cases {"id":"a"} fills columns 1 to 10: the second
  // value starts at column 12 after a space, and the x stands at column 11.
  const struct {
    const char* what;
    std::string manifest;
    std::optional<std::string> document;
    std::string error;
  } cases[] = {
      {"empty id", R"({"id":"","name":"n"})", doc,
       "not a valid tallowbay UI file: the library has an invalid id"},
      {"id with a space", R"({"id":"a b"})", doc,
       "not a valid tallowbay UI file: the library has an invalid id"},
      {"second value", R"({"id":"a"} {})", doc,
       "not a valid tallowbay UI file: trailing characters at line 1 column 12"},
      {"trailing text", R"({"id":"a"}x)", doc,
       "not a valid tallowbay UI file: trailing characters at line 1 column 11"},
      {"no document", R"({"id":"a"})", std::nullopt,
       "not a valid tallowbay UI file: library/document.json: No such file"},
      {"newer document", R"({"id":"a"})", R"({"version":7})",
       "this file was saved by a newer tallowbay UI (format version 7)"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> entries{{"library/manifest.json", c.manifest}};
    if (c.document) entries.emplace_back("library/document.json", *c.document);
    auto archive = archive_of(entries);
    ASSERT_TRUE(archive.reader) << c.what;
    auto read = read_published_library(*archive.reader, {}, UINT64_MAX);
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error().text(), c.error) << c.what;
  }
}

// Entries the published design does not offer are dropped on reading; the
// name and description are cut.
TEST(PublishedLibrary, ReadsTheManifestInLineWithTheDesign) {
  doc::Document design("L");
  auto component =
      doc::insert_new_node(design, 1, doc::NodeKind::of_type(doc::NodeType::Component), "C", 0, 0, 1, 1);
  auto frame = doc::insert_new_node(design, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 1, 1);
  ASSERT_TRUE(component && frame);
  design.styles.mut().emplace_back().id = "S:1";
  design.variables.collections.mut().emplace_back().id = "C:1";
  design.variables.collections.mut().emplace_back().id = "C:2";
  doc::Variable& variable = design.variables.variables.emplace_back();
  variable.id = "V:1";
  variable.collection = "C:1";

  doc::LibraryManifest m = manifest_of("lib");
  // 250 characters are well over the limit of 200, and 2001 is one past the limit of 2000.
  m.name = std::string(250, 'n');
  m.description = std::string(2001, 'd');
  // The component stays; the frame exists but is no component, and no layer has the id 999.
  m.components = {{*component, "C"}, {*frame, "F"}, {999, "gone"}};
  m.styles = {{"S:2", "gone", "FILL"}, {"S:1", "Red", "FILL"}};
  // C:2 is listed before C:1, the reverse of the design, so the result shows that the manifest's
  // order is kept.
  m.collections = {{"C:2", "Sizes"}, {"C:3", "gone"}, {"C:1", "Colors"}};
  // The first entry names a collection that exists but does not hold V:1, so it must go while the
  // second stays.
  m.variables = {{"V:1", "v", "C:2", "COLOR"}, {"V:1", "v", "C:1", "COLOR"}, {"V:9", "gone", "C:1", "COLOR"}};
  std::string manifest;
  // The writer neither cuts nor drops, so what differs after reading was changed by the reader.
  ASSERT_TRUE(write_library_manifest(m, manifest).has_value());
  auto archive =
      archive_of({{"library/manifest.json", manifest}, {"library/document.json", text_of(design)}});
  ASSERT_TRUE(archive.reader);
  auto read = read_published_library(*archive.reader, {}, UINT64_MAX);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  const doc::LibraryManifest& got = (*read)->manifest;
  EXPECT_EQ(got.name, std::string(200, 'n'));
  EXPECT_EQ(got.description, std::string(2000, 'd'));
  ASSERT_EQ(got.components.size(), 1u);
  EXPECT_EQ(got.components[0].id, *component);
  ASSERT_EQ(got.styles.size(), 1u);
  EXPECT_EQ(got.styles[0].id, "S:1");
  ASSERT_EQ(got.collections.size(), 2u);
  EXPECT_EQ(got.collections[0].id, "C:2");
  EXPECT_EQ(got.collections[1].id, "C:1");
  ASSERT_EQ(got.variables.size(), 1u);
  EXPECT_EQ(got.variables[0].collection, "C:1");
}

// Images come from library/images/ first, then from images/, within the
// budget; what can't be had is left out silently.
TEST(PublishedLibrary, LoadsImagesWithinTheBudget) {
  // Hash a gets entries in both places, b just under images/, and c in neither, so two of the
  // three images can be found.
  const auto design = document_with_images("L", {hash_of('a'), hash_of('b'), hash_of('c')});
  std::string manifest;
  ASSERT_TRUE(write_library_manifest(manifest_of("lib"), manifest).has_value());
  const std::string text = text_of(*design);
  auto archive = archive_of({{"library/manifest.json", manifest},
                             {"library/document.json", text},
                             {"library/images/" + hash_of('a'), "from library"},
                             {"images/" + hash_of('a'), "from images"},
                             {"images/" + hash_of('b'), "bbbbbbbbbbbbbbbbbbbb"}});
  ASSERT_TRUE(archive.reader);
  auto read = read_published_library(*archive.reader, {}, UINT64_MAX);
  ASSERT_TRUE(read.has_value());
  const auto& images = (*read)->document->images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(std::string(images.at(hash_of('a')).bytes->begin(), images.at(hash_of('a')).bytes->end()),
            "from library");
  EXPECT_EQ(images.at(hash_of('b')).bytes->size(), 20u);

  // A budget that leaves 12 bytes for images takes the first and misses the second.
  auto tight = read_published_library(*archive.reader, {}, text.size() + 12);
  ASSERT_TRUE(tight.has_value());
  EXPECT_EQ((*tight)->document->images.size(), 1u);
}

}  // namespace
}  // namespace sketvane::format
