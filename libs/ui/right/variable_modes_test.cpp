/*
 * Checks which collections get a mode row, what text and caption a row carries, and which command
 * a choice leads to. Small builders fill documents and libraries in memory, the tested functions
 * run on them directly, and most results are flattened into short strings for comparison. No
 * editor application is started, so the drawing of the menu and the section stays outside these
 * tests. Entries and loaded libraries only borrow, so the builders' objects must outlive the rows
 * made from them.
 */
#include "ui/right/variable_modes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// A mode's id is its name with "m" in front: "Dark" gets "mDark", so an expectation shows whether
// the id or the name came back.
doc::Collection collection(std::string id, std::string name, std::vector<std::string> modes) {
  doc::Collection c{std::move(id), std::move(name), {}, std::nullopt};
  for (std::string& m : modes) c.modes.push_back({"m" + m, m});
  return c;
}

// A published library with its collections, all in its manifest.
struct Library {
  doc::LibraryManifest manifest;
  doc::Document document{"Library"};
  Library(std::string id, std::vector<doc::Collection> collections, bool published = true) {
    manifest.id = std::move(id);
    // Has to run before the move below, which takes the collections out of the parameter.
    for (const doc::Collection& c : collections) manifest.collections.push_back({c.id, c.name, 1, published});
    document.variables.collections = std::move(collections);
  }
  // The pointers lead into this object, so it must stay in place while the result, or a row made
  // from it, is in use.
  LoadedLibrary loaded() const { return {&manifest, &document}; }
};

// "name[library:key]/local" per entry, joined by spaces.
std::string listed(const std::vector<ModeCollectionEntry>& entries) {
  std::string out;
  for (const ModeCollectionEntry& e : entries) {
    if (!out.empty()) out += " ";
    out += e.collection->name;
    // An absent part prints as "-": a library collection without a local copy reads
    // "Theme[Brand:t]/-", while the document's own reads "Theme/c1" with no bracket.
    if (e.library_id) out += "[" + std::string(e.library_name) + ":" + std::string(e.library_key.value_or("-")) + "]";
    out += "/" + std::string(e.local_id.value_or("-"));
  }
  return out;
}

void link(doc::Document& d, std::string id, std::string name) {
  d.libraries.make_mut().enabled.push_back({std::move(id), std::move(name), "/lib/" + name, 1});
}
// Records that `local`, an id or a name, is the copy of the library's collection `key`. The copy
// itself has to be put into the document separately.
void import(doc::Document& d, std::string library, std::string key, std::string local) {
  d.libraries.make_mut().collections.push_back({std::move(library), std::move(key), std::move(local), 1});
}

TEST(VariableModeCollections, WhichCollectionsGetARow) {
  struct Case {
    const char* name;
    std::function<void(doc::Document&)> setup;
    std::vector<const Library*> libraries;
    const char* expected;
  };
  const Library brand("L1", {collection("t", "Theme", {"Light", "Dark"}), collection("d", "Density", {"One"})});
  const Library hidden("L2", {collection("s", "Size", {"S", "M"})}, false);
  Library empty("L3", {});
  // Added to the document but not to the manifest: library rows start from the manifest, so having
  // two modes is not enough.
  empty.document.variables.collections.mut().push_back(collection("x", "Unlisted", {"A", "B"}));
  const Case cases[] = {
      {"own three modes and one mode",
       [](doc::Document& d) {
         d.variables.collections = {collection("c1", "Theme", {"A", "B", "C"}), collection("c2", "Solo", {"A"})};
       },
       {},
       "Theme/c1"},
      {"library rows after own ones",
       [](doc::Document& d) {
         d.variables.collections = {collection("c1", "Local", {"A", "B"})};
         link(d, "L1", "Brand");
       },
       {&brand},
       "Local/c1 Theme[Brand:t]/-"},
      {"an imported copy is listed once, at its library's place",
       [](doc::Document& d) {
         // The row shows the copy's name and not the library's "Theme", so the entry points at the
         // document's collection while its key still comes from the library.
         d.variables.collections = {collection("c9", "Theme copy", {"Light", "Dark"})};
         link(d, "L1", "Brand");
         import(d, "L1", "t", "c9");
       },
       {&brand},
       "Theme copy[Brand:t]/c9"},
      {"a copy recorded by its name is not listed again",
       [](doc::Document& d) {
         d.variables.collections = {collection("c9", "Theme copy", {"Light", "Dark"})};
         link(d, "L1", "Brand");
         import(d, "L1", "t", "Theme copy");
       },
       {&brand},
       "Theme copy[Brand:t]/Theme copy"},
      {"unpublished: the copy comes from the records, without a key",
       [](doc::Document& d) {
         // The library step passes over the unpublished collection, so the copy is reached through
         // its import record, and the key stays empty even though the record holds "s".
         d.variables.collections = {collection("c5", "Size", {"S", "M"})};
         link(d, "L2", "Sizes");
         import(d, "L2", "s", "c5");
       },
       {&hidden},
       "Size[Sizes:-]/c5"},
      {"library not loaded: under the link's name, else the id",
       [](doc::Document& d) {
         d.variables.collections = {collection("c5", "A", {"1", "2"}), collection("c6", "B", {"1", "2"})};
         link(d, "L7", "Seven");
         import(d, "L7", "k", "c5");
         import(d, "L8", "k", "c6");
       },
       {},
       "A[Seven:-]/c5 B[L8:-]/c6"},
      {"two records with the same copy give one row",
       [](doc::Document& d) {
         d.variables.collections = {collection("c5", "A", {"1", "2"})};
         import(d, "L7", "k", "c5");
         import(d, "L8", "j", "c5");
       },
       {},
       "A[L7:-]/c5"},
      {"a manifest without collections adds nothing",
       [](doc::Document& d) { link(d, "L3", "Empty"); },
       {&empty},
       ""},
  };
  for (const Case& c : cases) {
    doc::Document d("Doc");
    c.setup(d);
    std::vector<LoadedLibrary> loaded;
    for (const Library* l : c.libraries) loaded.push_back(l->loaded());
    EXPECT_EQ(listed(variable_mode_collections(d, loaded)), c.expected) << c.name;
  }
}

struct Frames {
  doc::Document document{"Modes"};
  doc::NodeId add(std::optional<doc::NodeId> parent = std::nullopt) {
    auto id = doc::insert_new_node(document, parent.value_or(document.pages.front()),
                                   doc::NodeKind::of_type(doc::NodeType::Frame), "f", 0, 0, 10, 10);
    return *id;
  }
  void mode(doc::NodeId id, std::string collection, std::string mode) {
    // Written straight into the layer without checking that the mode exists, which the "gone" case
    // below depends on.
    document.node_mut(id).value()->rare_mut().var_modes[collection] = mode;
  }
};

TEST(VariableModeRows, ChoiceAndTexts) {
  Frames f;
  f.document.variables.collections = {collection("c1", "Theme", {"Light", "Dark"})};
  const doc::NodeId parent = f.add();
  const doc::NodeId a = f.add(parent), b = f.add(parent);
  f.mode(parent, "c1", "mDark");
  struct Case {
    const char* name;
    std::vector<doc::NodeId> ids;
    const char* shown;
  };
  // The child has no mode of its own, so it reads Auto with the inherited name in brackets. The
  // parent has one set on it, so its text is the bare name.
  std::vector<Case> cases = {
      {"inherits the parent's mode", {a}, "Auto (Dark)"},
      {"a missing id is skipped", {a, 999}, "Auto (Dark)"},
      {"top level follows the first mode", {parent}, "Dark"},
  };
  for (const Case& c : cases) {
    const std::vector<VariableModeRow> rows = variable_mode_rows(f.document, {}, c.ids);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].shown, c.shown) << c.name;
  }
  // Both layers now resolve to Dark, one by its own setting and one through the parent. The text
  // is still "Mixed", because a set mode and Auto are different choices. Both orders are checked
  // so that the first layer cannot decide alone.
  f.mode(a, "c1", "mDark");
  EXPECT_EQ(variable_mode_rows(f.document, {}, std::vector<doc::NodeId>{a, b})[0].shown, "Mixed");
  EXPECT_EQ(variable_mode_rows(f.document, {}, std::vector<doc::NodeId>{b, a})[0].shown, "Mixed");
  f.mode(b, "c1", "mDark");
  const VariableModeRow both = variable_mode_rows(f.document, {}, std::vector<doc::NodeId>{a, b})[0];
  EXPECT_EQ(both.shown, "Dark");
  EXPECT_EQ(both.choice, (ModeChoice{ModeChoice::Kind::Mode, "mDark"}));
  EXPECT_EQ(both.hover_text, "Theme");
  EXPECT_FALSE(both.caption);
  // An inherited mode that names no mode leaves the name empty.
  f.mode(parent, "c1", "gone");
  // A fresh child is needed, as `a` and `b` have modes of their own by now. It is added while the
  // arguments are evaluated, so it exists before the rows are computed.
  EXPECT_EQ(variable_mode_rows(f.document, {}, std::vector<doc::NodeId>{f.add(parent)})[0].shown, "Auto ()");
}

TEST(VariableModeRows, LibraryCaptions) {
  Frames f;
  const Library brand("L1", {collection("t", "Theme", {"A", "B"}), collection("s", "Size", {"A", "B"})});
  link(f.document, "L1", "Brand");
  const doc::NodeId a = f.add();
  auto captions = [&] {
    std::string out;
    for (const VariableModeRow& r : variable_mode_rows(f.document, std::vector{brand.loaded()}, std::vector{a})) {
      out += r.caption ? "^" : ".";
    }
    return out;
  };
  EXPECT_EQ(captions(), "^.") << "one caption over both";
  const VariableModeRow row = variable_mode_rows(f.document, std::vector{brand.loaded()}, std::vector{a})[0];
  EXPECT_EQ(row.hover_text, "Theme (from Brand)");

  // An imported copy of the second listed by records only, after a local
  // row: it gets its own caption again.
  Frames g;
  g.document.variables.collections = {collection("c1", "Copy", {"A", "B"}), collection("c2", "Own", {"A", "B"})};
  import(g.document, "L7", "k", "c1");
  import(g.document, "L7", "j", "c3");
  g.document.variables.collections.mut().push_back(collection("c3", "Copy two", {"A", "B"}));
  const std::vector<VariableModeRow> rows = variable_mode_rows(g.document, {}, std::vector{g.add()});
  ASSERT_EQ(rows.size(), 3u);
  // "Own" is second in the document but first here: c1 has an import record, so it waits until the
  // document's own collections are listed.
  EXPECT_EQ(rows[0].entry.collection->name, "Own");
  EXPECT_EQ(std::string() + (rows[0].caption ? "^" : ".") + (rows[1].caption ? "^" : ".") +
                (rows[2].caption ? "^" : "."),
            ".^.");
}

// A loaded library's row and a copy listed from its records share one
// caption.
TEST(VariableModeRows, RecordsOfALoadedLibraryShareItsCaption) {
  Frames f;
  const Library brand("L1", {collection("t", "Theme", {"A", "B"})});
  link(f.document, "L1", "Brand");
  // The record's key "other" is not in the library's manifest, so this copy is not paired with
  // "Theme" and gets a second row from the records.
  f.document.variables.collections = {collection("c2", "Copy", {"A", "B"})};
  import(f.document, "L1", "other", "c2");
  const std::vector<VariableModeRow> rows =
      variable_mode_rows(f.document, std::vector{brand.loaded()}, std::vector{f.add()});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].caption);
  EXPECT_FALSE(rows[1].caption) << "same library, same name, next row";
}

TEST(VariableModeCommand, ChoosesTheCommand) {
  const doc::Collection theme = collection("t", "Theme", {"A", "B"});
  const std::vector<doc::NodeId> ids = {4};
  auto text = [&](const ModeCollectionEntry& e, std::optional<std::string> mode) {
    const auto c = variable_mode_command(e, ids, mode);
    return c ? std::string(c->command) + " " + json::to_string(c->args) : std::string("nothing");
  };
  const ModeCollectionEntry own{&theme, std::nullopt, {}, std::nullopt, "t"};
  EXPECT_EQ(text(own, "mA"), R"(variable.setMode {"collection":"t","ids":[4],"mode":"mA"})");
  EXPECT_EQ(text(own, std::nullopt), R"(variable.setMode {"collection":"t","ids":[4],"mode":null})");
  // With no local id, the mode is set through the library's id and the collection's key there.
  const ModeCollectionEntry remote{&theme, "L1", "Brand", "t", std::nullopt};
  EXPECT_EQ(text(remote, "mA"),
            R"(library.setVariableMode {"collection":"t","ids":[4],"library":"L1","mode":"mA"})");
  EXPECT_EQ(text(remote, std::nullopt), "nothing") << "Auto on a collection the document does not hold";
  // Once a copy exists, Auto goes to its id c9 instead of the library's key "t".
  const ModeCollectionEntry imported{&theme, "L1", "Brand", "t", "c9"};
  EXPECT_EQ(text(imported, std::nullopt), R"(variable.setMode {"collection":"c9","ids":[4],"mode":null})");
}

}  // namespace
}  // namespace sketvane::ui
