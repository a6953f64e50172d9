// Every built-in template, every document under tests/data and the REST
// JSON files of the REST import's tests, exported as .fig and opened again
// as the program opens a file, both as opened and saved and reopened
// first: each layer shows the same through "node.get" as before, but for
// what a note of the export or a warning of the import names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/templates/catalogue.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/export/fig_bindings.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_layout.hpp"
#include "format/fig/export/fig_prototype.hpp"
#include "format/fig/export/fig_symbol_data.hpp"
#include "format/fig/export/fig_text.hpp"
#include "format/fig/fig_trip_walk_test_support.hpp"
#include "format/rest/rest_design_system_test_support.hpp"
#include "format/rest/rest_fixture_test_support.hpp"
#include "output_writer.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;

class FigFileLayers : public testing::ScratchTest {
 public:
  using ScratchTest::path;
};

json::Value node_get(engine::Engine& engine, doc::NodeId id) {
  auto got = engine::execute_command(engine, "node.get", json::Value(json::Object{{"id", json::Value(std::uint64_t{id})}}));
  EXPECT_TRUE(got.has_value()) << id;
  return got ? *got : json::Value();
}

// Names for the ids a document gives its layers, styles, variables,
// collections and modes, which a file read back gives anew: a layer by
// its place in the page trees, the others by their names. A binding may
// name its variable by name as well as by id.
std::map<std::string, std::string> id_names(const doc::Document& d) {
  std::map<std::string, std::string> out;
  format::testing::add_style_and_mode_names(d, out);
  for (const doc::Variable& v : d.variables.variables) {
    out[v.id] = "variable " + v.name;
    out.emplace(v.name, "variable " + v.name);
  }
  const std::function<void(doc::NodeId, const std::string&)> place = [&](doc::NodeId id, const std::string& at) {
    out["#" + std::to_string(id)] = "layer " + at;
    if (const doc::Node* n = d.node(id))
      for (std::size_t i = 0; i < n->children.size(); ++i) place(n->children[i], at + "/" + std::to_string(i));
  };
  for (std::size_t i = 0; i < d.pages.size(); ++i) place(d.pages[i], std::to_string(i));
  return out;
}

// Whether a number under `key`, in an object under `parent`, is a layer id:
// the targets of links and flows, main components, sources, and the
// components of instance-swap properties (their values, defaults and
// preferred ones). An arc's "start" is an angle.
bool names_a_layer(std::string_view parent, std::string_view key, const json::Value* type) {
  if (key == "dest" || key == "mainComponent" || key == "component" || key == "source") return true;
  if (key == "start") return parent != "arc";
  if (parent == "componentProperties") return true;
  const bool swap = type && type->is_string() && type->as_string() == "instanceSwap";
  return swap && (key == "default" || key == "preferred");
}

json::Value layer_name(const json::Value& v, const std::map<std::string, std::string>& names) {
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& item : v.as_array()) out.push_back(layer_name(item, names));
    return json::Value(std::move(out));
  }
  if (!v.is_number()) return v;
  auto it = names.find("#" + std::to_string(static_cast<std::uint64_t>(*v.number_as_f64())));
  return it == names.end() ? json::Value("missing layer") : json::Value(it->second);
}

// One spelling for the colour of a layer's first fill or stroke.
std::string binding_key(std::string_view key) {
  if (key == "fill" || key == "fills" || key == "fills/0") return "fills/0/color";
  if (key == "stroke") return "strokes/0/color";
  return std::string(key);
}

// The value with ids as names; a layer's own id, its parent and its
// children (compared place by place) are left out.
json::Value named(const json::Value& v, const std::map<std::string, std::string>& names, std::string_view parent) {
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& item : v.as_array()) out.push_back(named(item, names, parent));
    return json::Value(std::move(out));
  }
  if (v.is_string()) {
    auto it = names.find(std::string(v.as_string()));
    return it == names.end() ? v : json::Value(it->second);
  }
  if (!v.is_object()) return v;
  json::Object out;
  const json::Value* type = v.find("type");
  for (const json::Member& m : v.as_object()) {
    if (parent.empty() && (m.key == "id" || m.key == "parent" || m.key == "children")) continue;
    std::string key = parent == "boundVariables" ? binding_key(m.key) : std::string(m.key);
    if (auto it = names.find(key); it != names.end()) key = it->second;
    const bool ids = names_a_layer(parent, m.key, type) && (m.value.is_number() || m.value.is_array());
    out.insert(json::Key(key), ids ? layer_name(m.value, names) : named(m.value, names, m.key));
  }
  return json::Value(std::move(out));
}

// A spacing given as a share of the font size, in pixels: the file holds
// letter spacing in pixels.
std::optional<double> letter_spacing_px(const json::Value& layer) {
  const json::Value* spacing = layer.find("letterSpacing");
  const json::Value* size = layer.find("fontSize");
  if (!spacing || !spacing->is_string() || !size || !size->is_number()) return std::nullopt;
  std::string text(spacing->as_string());
  const bool percent = text.ends_with('%');
  if (percent) text.pop_back();
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return percent ? value * *size->number_as_f64() / 100 : value;
}

// The grid tracks of a layout, an empty list standing for as many equal
// tracks as the grid has: that is how an equal grid reads back.
json::Value spell_tracks(const json::Value& layer) {
  const json::Value* layout = layer.find("layout");
  if (!layout || !layout->is_object()) return layer;
  json::Object out(layout->as_object());
  for (const auto& [tracks, count] : {std::pair<std::string_view, std::string_view>{"columnTracks", "gridColumns"},
                                      {"rowTracks", "gridRows"}}) {
    const json::Value* list = out.find(tracks);
    const json::Value* n = out.find(count);
    if (!list || !list->is_array() || !list->as_array().empty() || !n || !n->is_number()) continue;
    json::Array equal;
    for (double i = 0; i < *n->number_as_f64(); ++i) {
      json::Object track;
      track.insert("sizing", json::Value("fill"));
      track.insert("value", json::Value::f64_or_null(1.0));
      equal.push_back(json::Value(std::move(track)));
    }
    out.insert(json::Key(tracks), json::Value(std::move(equal)));
  }
  json::Object with(layer.as_object());
  with.insert("layout", json::Value(std::move(out)));
  return json::Value(std::move(with));
}

// A layer as node.get shows it, in the spellings compared.
json::Value comparable(const json::Value& got, const std::map<std::string, std::string>& names) {
  json::Value out = named(got, names, "");
  if (const auto px = letter_spacing_px(out)) {
    json::Object o(out.as_object());
    o.insert("letterSpacing", json::Value::f64_or_null(*px));
    out = json::Value(std::move(o));
  }
  return spell_tracks(out);
}

// Equal, numbers within what the file's 32-bit floats keep of them (and a
// little more for places, which the reader composes from transforms).
bool same(const json::Value& a, const json::Value& b) {
  if (a.is_number() && b.is_number()) {
    const double x = *a.number_as_f64(), y = *b.number_as_f64();
    return std::abs(x - y) <= 1e-3 * std::max({1.0, std::abs(x), std::abs(y)});
  }
  if (a.is_array() && b.is_array()) {
    if (a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t i = 0; i < a.as_array().size(); ++i)
      if (!same(a.as_array()[i], b.as_array()[i])) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.as_object().size() != b.as_object().size()) return false;
    for (const json::Member& m : a.as_object()) {
      const json::Value* other = b.find(m.key);
      if (!other || !same(m.value, *other)) return false;
    }
    return true;
  }
  return json::to_string(a) == json::to_string(b);
}

struct Difference {
  std::string path;  // keys joined with "/"
  const json::Value* was;
  const json::Value* is;
};

// The differing keys of two objects, an object that differs looked into
// key by key.
void differences(const json::Value& want, const json::Value& got, const std::string& at, std::vector<Difference>& out) {
  std::set<std::string> keys;
  for (const json::Member& m : want.as_object()) keys.insert(std::string(m.key));
  for (const json::Member& m : got.as_object()) keys.insert(std::string(m.key));
  for (const std::string& key : keys) {
    const json::Value* w = want.find(key);
    const json::Value* g = got.find(key);
    if (w && g && same(*w, *g)) continue;
    const std::string path = at.empty() ? key : at + "/" + key;
    static const json::Value kNone{json::Object{}};
    // A key missing on one side is looked into only at the top, where a
    // whole map such as the bindings may be missing.
    const bool objects = (!w || w->is_object()) && (!g || g->is_object()) && ((w && g) || at.empty());
    if (objects) differences(w ? *w : kNone, g ? *g : kNone, path, out);
    else out.push_back({path, w, g});
  }
}

bool has_type(const json::Value* v, std::string_view type) {
  const json::Value* t = v && v->is_object() ? v->find("type") : nullptr;
  return t && t->is_string() && t->as_string() == type;
}

// What a note or warning says the file loses: a difference whose key path
// starts with `path`, and, when given, that is such a loss.
struct Named {
  std::string_view path;
  std::string_view text;
  bool (*applies)(const Difference& d) = nullptr;
};

bool dropped(const Difference& d) { return d.is == nullptr; }

// The override groups of a difference's side but "size".
std::vector<std::string> groups_but_size(const json::Value* groups) {
  std::vector<std::string> out;
  if (groups && groups->is_array())
    for (const json::Value& g : groups->as_array())
      if (g.is_string() && g.as_string() != "size") out.emplace_back(g.as_string());
  return out;
}

// A size marked as a layer's own that no longer is, all else alike.
bool size_unmarked(const Difference& d) {
  const auto has_size = [](const json::Value* groups) {
    return groups && groups->is_array() &&
           std::any_of(groups->as_array().begin(), groups->as_array().end(),
                       [](const json::Value& g) { return g.is_string() && g.as_string() == "size"; });
  };
  return has_size(d.was) && !has_size(d.is) && groups_but_size(d.was) == groups_but_size(d.is);
}

// The interactions less their variable and conditional actions, which the
// format has no place for, and less those that had no other action.
json::Value without_variable_actions(const json::Value& interactions) {
  json::Array out;
  for (const json::Value& interaction : interactions.as_array()) {
    const json::Value* actions = interaction.is_object() ? interaction.find("actions") : nullptr;
    if (!actions || !actions->is_array()) {
      out.push_back(interaction);
      continue;
    }
    json::Array kept;
    for (const json::Value& action : actions->as_array())
      if (!has_type(&action, "setVariable") && !has_type(&action, "setVariableMode") &&
          !has_type(&action, "conditional"))
        kept.push_back(action);
    if (kept.empty()) continue;
    json::Object with(interaction.as_object());
    with.insert("actions", json::Value(std::move(kept)));
    out.push_back(json::Value(std::move(with)));
  }
  return json::Value(std::move(out));
}

// Interactions that lost only their variable and conditional actions.
bool variable_actions_dropped(const Difference& d) {
  if (!d.was || !d.was->is_array()) return false;
  const json::Value none{json::Array{}};
  return same(without_variable_actions(*d.was), d.is ? *d.is : none);
}

// Override groups that the difference loses, and none that it gains.
std::optional<std::set<std::string>> groups_lost(const Difference& d) {
  const auto groups = [](const json::Value* list) {
    std::set<std::string> out;
    if (list && list->is_array())
      for (const json::Value& g : list->as_array())
        if (g.is_string()) out.emplace(g.as_string());
    return out;
  };
  const std::set<std::string> was = groups(d.was), is = groups(d.is);
  if (!std::includes(was.begin(), was.end(), is.begin(), is.end())) return std::nullopt;
  std::set<std::string> lost;
  std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::inserter(lost, lost.end()));
  return lost;
}

// Only marks of fields that a component property may set are lost.
bool property_fields_unmarked(const Difference& d) {
  const auto lost = groups_lost(d);
  return lost && !lost->empty() && std::all_of(lost->begin(), lost->end(), [](const std::string& g) {
           return g == "characters" || g == "visible" || g == "component";
         });
}

const Named kNamed[] = {
    {"lineIndentations", format::kFigNestedListNote},
    {"interactions", format::kFigVariableActionNote, variable_actions_dropped},
    {"textAutoResize", format::kFigFixedTextNote},
    {"componentPropertyDefinitions/", format::kFigSlotNote,
     [](const Difference& d) { return dropped(d) && has_type(d.was, "slot"); }},
    {"slot", format::kFigSlotLayerNote, dropped},
    {"componentProperties/", format::kFigUndefinedPropValueNote, dropped},
    {"boundVariables/componentProperties/", format::kFigUnboundFieldNote, dropped},
    {"boundVariables/", "variable bindings whose variable type doesn't fit the property were skipped", dropped},
    {"layout/columnTracks", format::kFigGridTrackNote},
    {"layout/rowTracks", format::kFigGridTrackNote},
    {"overrides", format::kFigSizeLikeMainNote, size_unmarked},
    {"overrides", format::kFigPropertyOverrideNote, property_fields_unmarked},
};

// Differences that no note names yet, by document and key path, for the
// faults still to be mended: none now. Each entry must still occur, so
// that a mended fault leaves the table.
const std::vector<std::pair<std::string_view, std::string_view>> kOpen = {};

struct Source {
  std::string name;
  doc::Document document;
};

std::vector<Source> sources() {
  std::vector<Source> out;
  const engine::Engine like;
  for (const engine::TemplateEntry& entry : engine::template_catalogue()) {
    auto built = engine::build_template(entry, {0.96f, 0.96f, 0.96f, 1}, &like);
    EXPECT_TRUE(built.has_value()) << entry.id;
    if (built) out.push_back({std::string(entry.id), std::move(*built)});
  }
  std::vector<fs::path> files;
  for (const auto& file : fs::recursive_directory_iterator(SKETVANE_TEST_DATA_DIR))
    if (file.is_regular_file() && file.path().extension() == ".json") files.push_back(file.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    auto opened = engine::open_document_file(file.string());
    if (opened && !opened->imported)
      out.push_back({fs::relative(file, SKETVANE_TEST_DATA_DIR).string(), std::move(opened->document)});
  }
  return out;
}

// The document opened from a file of it, as the program writes it: the
// trip starts from what a reopened file holds.
std::optional<doc::Document> saved_and_reopened(FigFileLayers& test, const doc::Document& d) {
  auto bytes = files::own_file_bytes(d);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return std::nullopt;
  const std::string file = test.path("saved.sketvane");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << *bytes;
  auto opened = engine::open_document_file(file);
  EXPECT_TRUE(opened.has_value()) << opened.error().to_string();
  if (!opened) return std::nullopt;
  return std::move(opened->document);
}

// Exports `source` to .fig, opens the file and compares the layers; `name`
// is what kOpen knows the document by.
void expect_same_read_back(FigFileLayers& test, const std::string& name, const doc::Document& source) {
  auto fig = format::export_fig(source, std::nullopt);
  ASSERT_TRUE(fig.has_value()) << fig.error().text();
  const std::string file = test.path("trip.fig");
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(fig->bytes.data()), static_cast<std::streamsize>(fig->bytes.size()));
  auto opened = engine::open_document_file(file);
  ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
  std::vector<std::string> said = fig->notes;
  said.insert(said.end(), opened->warnings.begin(), opened->warnings.end());
  const doc::Document back = opened->document;
  engine::Engine before, after;
  engine::add_tab(before, engine::open_document(source));
  engine::add_tab(after, engine::open_document(back));
  const auto names_before = id_names(source);
  const auto names_after = id_names(back);
  ASSERT_EQ(back.pages.size(), source.pages.size());
  const auto named_by_a_note = [&](const Difference& d) {
    return std::any_of(std::begin(kNamed), std::end(kNamed), [&](const Named& n) {
      return d.path.starts_with(n.path) && (!n.applies || n.applies(d)) &&
             std::find(said.begin(), said.end(), n.text) != said.end();
    });
  };
  std::set<std::string_view> open_seen;
  const auto open = [&](const Difference& d) {
    for (const auto& [doc_name, key] : kOpen)
      if (doc_name == name && d.path == key) return open_seen.insert(key), true;
    return false;
  };
  const std::function<void(doc::NodeId, doc::NodeId, const std::string&)> compare =
      [&](doc::NodeId a, doc::NodeId b, const std::string& at) {
        const doc::Node* was = source.node(a);
        const doc::Node* is = back.node(b);
        ASSERT_TRUE(was && is) << at;
        std::vector<Difference> found;
        const json::Value want = comparable(node_get(before, a), names_before);
        const json::Value got = comparable(node_get(after, b), names_after);
        differences(want, got, "", found);
        for (const Difference& d : found)
          EXPECT_TRUE(named_by_a_note(d) || open(d)) << at << " " << was->name << " " << d.path << ": "
                                          << (d.was ? json::to_string(*d.was) : "-") << " => "
                                          << (d.is ? json::to_string(*d.is) : "-");
        // A stored instance may hold none of its component's layers yet:
        // the file names only its component, whose layers it shows when
        // read back.
        if (was->is(doc::NodeType::Instance) && was->children.empty()) return;
        ASSERT_EQ(is->children.size(), was->children.size()) << at;
        for (std::size_t i = 0; i < was->children.size(); ++i)
          compare(was->children[i], is->children[i], at + "/" + std::to_string(i));
      };
  for (std::size_t p = 0; p < back.pages.size(); ++p) compare(source.pages[p], back.pages[p], std::to_string(p));
  for (const auto& [doc_name, key] : kOpen)
    if (doc_name == name) {
      EXPECT_TRUE(open_seen.contains(key)) << key << " comes back the same now";
    }
}

// The REST JSON files of the REST import's tests, as the program opens
// them: what the import reads of them goes on to the .fig trip.
std::vector<Source> rest_sources(FigFileLayers& test) {
  std::vector<Source> out;
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"rest fixture", format::testing::rest_fixture_file()},
                                   {"rest design system", format::testing::rest_design_system_file()}}) {
    const std::string file = test.path("rest.json");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    auto opened = engine::open_document_file(file);
    EXPECT_TRUE(opened.has_value()) << name << ": " << opened.error().to_string();
    if (opened) out.push_back({name, std::move(opened->document)});
  }
  return out;
}

TEST_F(FigFileLayers, EveryLayerShowsTheSameReadBackFromAFigFile) {
  std::vector<Source> all = sources();
  for (Source& rest : rest_sources(*this)) all.push_back(std::move(rest));
  for (Source& source : all) {
    {
      SCOPED_TRACE(source.name);
      expect_same_read_back(*this, source.name, source.document);
    }
    // The same document saved and opened again, then exported.
    const std::string saved = source.name + ", saved";
    SCOPED_TRACE(saved);
    if (auto reopened = saved_and_reopened(*this, source.document)) expect_same_read_back(*this, saved, *reopened);
  }
}

}  // namespace
}  // namespace sketvane::cli
