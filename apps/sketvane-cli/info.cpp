/*
 * Builds one JSON report from a loaded design document and prints it either as JSON or as text.
 * The report is put together from the document's pages first, and the text form is then made by
 * reading that report back by key, never by looking at the document again. The key strings
 * therefore tie the two halves together: a key renamed on one side only still compiles, but its
 * value turns into an empty string or "null" in the text.
 */
#include "info.hpp"

#include <fmt/format.h>

#include <cmath>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/support/result_rows.hpp"
#include "files.hpp"
#include "terminal_text.hpp"

namespace sketvane::cli::files {

namespace json = base::json;

namespace {

// The frame-like kinds, and sections, which `info` lists too.
bool is_listed_frame(const doc::Node& node) {
  return doc::is_frame_like(node.type()) || node.is(doc::NodeType::Section);
}

json::Value frame_summary(const doc::Node& node) {
  return json::Object{
      {"height", json::Value::f64_or_null(node.height)},
      {"id", json::Value(node.id)},
      {"name", json::Value(node.name)},
      {"type", json::Value(engine::node_type_upper_name(node.type()))},
      {"width", json::Value::f64_or_null(node.width)},
  };
}

// Unlisted children still count: "topLevel" is the size of the child list, while "frames" holds
// just those that resolve to a frame-like node or section.
json::Value page_summary(const doc::Document& document, const doc::Node& page) {
  json::Array frames;
  for (doc::NodeId id : page.children) {
    const doc::Node* child = document.node(id);
    if (child && is_listed_frame(*child)) frames.push_back(frame_summary(*child));
  }
  // The subtree includes the page itself, so one is taken off: 7 ids mean 6 layers. An empty
  // subtree stays 0, because 0 - 1 would wrap to a huge unsigned number.
  const std::size_t subtree = doc::subtree_ids(document, page.id).size();
  return json::Object{
      {"frames", json::Value(std::move(frames))},
      {"id", json::Value(page.id)},
      {"name", json::Value(page.name)},
      {"nodes", json::Value(subtree == 0 ? std::size_t{0} : subtree - 1)},
      {"topLevel", json::Value(page.children.size())},
  };
}

// A missing member or one that isn't a string gives an empty view, so the line is printed without
// it.
std::string_view text_of(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v && v->is_string() ? v->as_string() : std::string_view{};
}

// A number as the JSON writer writes it (a whole float keeps its ".0").
std::string number_of(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v ? json::to_string(*v) : "null";
}

void write(std::FILE* stream, std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

json::Value info_report(std::string_view file, const doc::Document& document, std::span<const std::string> notes) {
  json::Array note_values;
  for (const auto& note : notes) note_values.emplace_back(note);
  json::Array pages;
  // A page id that resolves to no node is left out of the report.
  for (doc::NodeId id : document.pages)
    if (const doc::Node* page = document.node(id)) pages.push_back(page_summary(document, *page));
  return json::Object{
      {"file", json::Value(file)},
      {"images", json::Value(document.images.size())},
      {"name", json::Value(document.name)},
      {"nodes", json::Value(document.nodes().size())},
      {"notes", json::Value(std::move(note_values))},
      {"pages", json::Value(std::move(pages))},
      {"styles", json::Value(document.styles.size())},
      {"variables", json::Value(document.variables.variables.size())},
  };
}

std::string info_text(const json::Value& report, bool for_terminal) {
  // Only text that comes from the user or the file goes through this; type names come from the
  // engine's own table and are printed as they are.
  auto shown = [&](std::string_view text) { return for_terminal ? terminal_text(text) : std::string(text); };
  std::string out = fmt::format("{} \u2014 {} ({} nodes, {} styles, {} variables, {} images)\n",
                                shown(text_of(report, "file")), shown(text_of(report, "name")),
                                number_of(report, "nodes"), number_of(report, "styles"),
                                number_of(report, "variables"), number_of(report, "images"));
  const json::Value* pages = report.find("pages");
  if (!pages || !pages->is_array()) return out;
  for (const json::Value& page : pages->as_array()) {
    out += fmt::format("page {} \"{}\": {} nodes, {} top-level\n", number_of(page, "id"),
                       shown(text_of(page, "name")), number_of(page, "nodes"), number_of(page, "topLevel"));
    const json::Value* frames = page.find("frames");
    if (!frames || !frames->is_array()) continue;
    for (const json::Value& frame : frames->as_array())
      out += fmt::format("  {} {} \"{}\" {}\u00d7{}\n", number_of(frame, "id"), text_of(frame, "type"),
                         shown(text_of(frame, "name")), number_of(frame, "width"), number_of(frame, "height"));
  }
  return out;
}

CliOutcome info(const std::string& file, bool json, std::FILE* out, std::FILE* err) {
  auto loaded = load_file(file);
  if (!loaded) return cant_open(file, loaded.error());
  // The parameter `json` hides the namespace alias of that name, yet `json::` still works, because
  // a name before `::` is looked up among namespaces and types only.
  const json::Value report = info_report(file, loaded->document, loaded->notes);
  if (json) {
    const std::string text = json::to_pretty_string(report) + "\n";
    write(out, is_terminal(out) ? terminal_json(text) : text);
    return Done{0};
  }
  // The notes go to the error stream here, so piped text output holds the report alone; the JSON
  // branch already carries them under "notes".
  write_notes(err, loaded->notes);
  write(out, info_text(report, is_terminal(out)));
  return Done{0};
}

}  // namespace sketvane::cli::files
