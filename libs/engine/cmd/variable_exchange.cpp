// Variables leave a file as the local variables JSON or as CSS custom
// properties, and come back from that JSON merged by collection, mode and
// variable name.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/css_names.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/support/list_resolvers.hpp"
#include "format/rest/variables_json.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::VariableType;
using doc::VariableValue;

// ---- CSS custom properties

// A character that could end a comment's or a string's text early, or
// escape out of it: a double quote, a backslash, and every control
// character. CSS reads CR and FF as line ends as well as LF, and a string
// ends at a line end, so the rest of a name would become rules of the page
// that includes the file.
bool css_unsafe_char(char c) {
  // Compared as unsigned: where char is signed, the bytes of a non-ASCII UTF-8 character are
  // negative, would count as below 0x20 and be turned into spaces.
  const auto u = static_cast<unsigned char>(c);
  return c == '"' || c == '\\' || u < 0x20 || u == 0x7f;
}

// A text that can sit in a comment and between double quotes.
std::string css_safe_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "*/") {
      out += "* /";
      ++i;
      continue;
    }
    out += css_unsafe_char(text[i]) ? ' ' : text[i];
  }
  return out;
}

std::string css_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const double rounded = std::round(value * 100) / 100;
  // The multiplication can overflow for a finite value: 1e307 times 100 is infinite, and so is the
  // rounded result.
  if (!std::isfinite(rounded)) return rounded > 0 ? "inf" : "-inf";
  const double whole = std::round(rounded);
  if (std::abs(rounded - whole) <= 1e-9) {
    // This literal rounds up to 2^63 as a double, one more than an int64 can hold. Values from
    // there on are written as the largest integer, and the mirror case as the smallest, since
    // casting them would be undefined. The cast also turns -0.0 into a plain 0.
    constexpr double kMax = 9223372036854775807.0;
    if (whole >= kMax) return fmt::format("{}", std::numeric_limits<std::int64_t>::max());
    if (whole <= -kMax) return fmt::format("{}", std::numeric_limits<std::int64_t>::min());
    return fmt::format("{}", static_cast<std::int64_t>(whole));
  }
  return fmt::format("{}", rounded);
}

// The value of a declaration; none leaves the line out.
std::optional<std::string> css_value(const doc::Variables& variables, const VariableValue& value) {
  return std::visit(
      [&](const auto& v) -> std::optional<std::string> {
        using T = std::decay_t<decltype(v)>;
        // The branches are picked at compile time for each sort of value the variant holds, so
        // only one of them is built per type.
        if constexpr (std::is_same_v<T, VariableValue::Color>) return v.value.to_css();
        if constexpr (std::is_same_v<T, VariableValue::Number>) return css_number(v.value);
        if constexpr (std::is_same_v<T, VariableValue::String>) return fmt::format("\"{}\"", css_safe_text(v.value));
        if constexpr (std::is_same_v<T, VariableValue::Boolean>) return std::string(v.value ? "true" : "false");
        if constexpr (std::is_same_v<T, VariableValue::Alias>) {
          const doc::Variable* target = doc::variable_by_id(variables, v.id);
          // An alias to a variable that isn't there has no name to refer to, so its line is left
          // out.
          if (!target) return std::nullopt;
          // Refers to the target by name instead of writing its value, so the browser resolves it,
          // with the target's value in whichever mode applies at that element.
          return fmt::format("var({})", variable_css_name(*target));
        }
        return std::nullopt;
      },
      value.value);
}

// The first mode of each collection on ":root", every other one on the
// attribute selector that names the collection and the mode.
std::string css_text(const doc::Variables& variables, std::span<const doc::Collection> collections) {
  std::string out;
  for (const doc::Collection& c : collections) {
    std::string attribute = css_variable_name(c.name);
    // The leading dashes of a custom property go, since the name follows "data-" here: "--theme"
    // becomes "theme".
    attribute.erase(0, attribute.find_first_not_of('-'));
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
      const doc::Mode& mode = c.modes[i];
      out += fmt::format("/* {} \u00b7 {} */\n", css_safe_text(c.name), css_safe_text(mode.name));
      // :root and an attribute selector weigh the same in CSS, so on the root element the later
      // block wins. The default mode must therefore come first, or the attribute would have no
      // effect there.
      out += i == 0 ? std::string(":root") : fmt::format("[data-{}=\"{}\"]", attribute, css_safe_text(mode.name));
      out += " {\n";
      for (const doc::Variable& v : variables.variables) {
        if (v.collection != c.id) continue;
        const auto value = v.values.find(mode.id);
        // A variable without a value in this mode gets no line. In a mode other than the first,
        // the page then falls back to the :root value.
        if (value == v.values.end()) continue;
        if (const std::optional<std::string> text = css_value(variables, value->second))
          out += fmt::format("  {}: {};\n", variable_css_name(v), *text);
      }
      out += "}\n";
    }
  }
  return out;
}

// Returns the text itself, or writes it to `path` and returns the path. Both formats work from the
// same selection of collections.
CommandResult export_variables(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.export";
  auto d = active_doc(engine);
  if (!d) return std::unexpected(d.error());
  const doc::Document& document = **d;
  std::vector<doc::Collection> selected;
  if (const Value* given = arg_value(args, "collections")) {
    if (!given->is_array()) return std::unexpected(invalid(kCommand, "collections: [collection ids or names]"));
    auto found = select_export_collections(kCommand, given->as_array(), document.variables.collections);
    if (!found) return std::unexpected(found.error());
    selected = std::move(*found);
  } else {
    // Library copies belong to another file and are left out unless the argument decides the
    // selection.
    for (const doc::Collection& c : document.variables.collections)
      if (!is_library_collection(document, c.id)) selected.push_back(c);
  }
  const std::string kind = arg_str(args, "format").value_or("json");
  if (kind != "json" && kind != "css") return std::unexpected(invalid(kCommand, "format: json|css"));
  std::string text;
  if (kind == "css") {
    text = css_text(document.variables, selected);
  } else {
    // These pointers refer to the copies in `selected`, which must not grow or go away before the
    // export has run.
    std::vector<const doc::Collection*> chosen;
    for (const doc::Collection& c : selected) chosen.push_back(&c);
    text = base::json::to_pretty_string(format::export_rest_variables(document.variables, chosen), "  ");
  }
  const std::optional<std::string> path = arg_str(args, "path");
  if (!path) return Value(Object{{"text", Value(std::move(text))}});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto written = write_file_atomically(*path, {bytes, text.size()}); !written)
    return std::unexpected(written.error());
  return Value(Object{{"path", Value(*path)}});
}

// ---- the merge of a variables JSON

struct CollectionTarget {
  std::string id;
  std::map<std::string, std::string, std::less<>> modes;  // imported mode id -> target mode id
};

// Returns the list's size when there is no such id. The callers below index with the result
// unchecked, so they may only pass ids that are known to be in the document.
std::size_t collection_index(const doc::Document& document, std::string_view id) {
  const std::vector<doc::Collection>& list = document.variables.collections;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return list.size();
}

// Follows the same rule as collection_index: the list's size stands for "not found".
std::size_t variable_index(const doc::Document& document, std::string_view id) {
  const doc::VariableList& list = document.variables.variables;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return list.size();
}

// Merges an imported set of variables into the document. collections() has to run before
// variables(), because it fills the map from imported to target ids that variables() looks its
// collections up in; result() then reports the counts. Ids in the JSON are used only to link its
// own records, while matching against the document goes by name.
class VariablesMerge {
 public:
  explicit VariablesMerge(doc::Document& document) : document_(document) {}

  void collections(const std::vector<doc::Collection>& imported) {
    for (const doc::Collection& c : imported) {
      const std::string target = target_collection(c.name);
      CollectionTarget& mapped = collections_[c.id];
      mapped.id = target;
      // Two imported modes with the same name end up on the same target mode.
      for (const doc::Mode& m : c.modes) mapped.modes.insert_or_assign(m.id, target_mode(target, m.name));
    }
  }

  // Works in two passes: the first matches or adds every variable, the second writes the values.
  // An alias may point to a variable further down the list, whose target id is known only once the
  // first pass is done.
  void variables(const doc::VariableList& imported) {
    for (const doc::Variable& v : imported) {
      const auto collection = collections_.find(v.collection);
      // A variable whose collection wasn't imported is dropped without a warning.
      if (collection == collections_.end()) continue;
      const doc::Variable* found = nullptr;
      for (const doc::Variable& existing : document_.variables.variables) {
        if (existing.collection != collection->second.id || existing.name != v.name) continue;
        found = &existing;
        break;
      }
      // A match takes over only the imported values; its own description, scopes and other
      // settings stay. Variables added in this pass are found as well, so a second import of the
      // same name and type in one collection counts as updated and its values are written last.
      if (found && found->resolved_type == v.resolved_type) {
        variables_.insert_or_assign(v.id, found->id);
        ++updated_;
      } else if (found) {
        // The skipped variable gets no entry in variables_, so its values aren't written and
        // aliases to it produce a warning of their own.
        warnings_.push_back(fmt::format("`{}` is a {} variable in this file: the {} one was skipped", v.name,
                                        variable_type_word(found->resolved_type), variable_type_word(v.resolved_type)));
      } else {
        doc::Variable added;
        added.id = doc::new_prefixed_id(document_, doc::variable_id_prefix,
                                        doc::variable_ids_with_prefix(document_.variables.variables));
        added.name = v.name;
        added.collection = collection->second.id;
        added.resolved_type = v.resolved_type;
        added.description = v.description;
        added.scopes = v.scopes;
        added.hidden_from_publishing = v.hidden_from_publishing;
        added.code_syntax = v.code_syntax;
        variables_.insert_or_assign(v.id, added.id);
        // The list may move its elements when it grows. `found` is null in this branch, and the
        // later steps look variables up by id again, so no pointer into it is kept.
        document_.variables.variables.push_back(std::move(added));
        ++added_variables_;
      }
    }
    for (const doc::Variable& v : imported) write_values(v);
  }

  Value result() const {
    Array warnings;
    for (const std::string& w : warnings_) warnings.push_back(Value(w));
    return Value(Object{{"collections", Value(added_collections_)},
                        {"updated", Value(updated_)},
                        {"variables", Value(added_variables_)},
                        {"warnings", Value(std::move(warnings))}});
  }

  // Gives write access so that the reader's warnings can be put in before the merge adds to them.
  std::vector<std::string>& warnings() { return warnings_; }

 private:
  // The file's own collection of that name, or a new one.
  std::string target_collection(const std::string& name) {
    // An extended collection or a library copy of that name is no match, because the import adds
    // modes and values to its target. In that case a new collection is made, and
    // unique_collection_name settles what it is called.
    for (const doc::Collection& c : document_.variables.collections)
      if (c.name == name && !c.extends && !is_library_collection(document_, c.id)) return c.id;
    doc::Collection added;
    added.id = doc::new_prefixed_id(document_, doc::collection_id_prefix,
                                    doc::collection_ids_with_prefix(document_.variables.collections));
    added.name = unique_collection_name(document_, name);
    std::string id = added.id;
    document_.variables.collections.mut().push_back(std::move(added));
    ++added_collections_;
    return id;
  }

  // The collection's mode of that name, or a new one that starts with every
  // variable's value of the first mode.
  std::string target_mode(const std::string& collection_id, const std::string& name) {
    // The id came from target_collection, so the collection is in the list.
    const std::size_t at = collection_index(document_, collection_id);
    for (const doc::Mode& m : document_.variables.collections[at].modes)
      if (m.name == name) return m.id;
    std::string id = doc::new_mode_id(document_, collection_id).value_or(collection_id + "/mode1");
    doc::Collection& collection = document_.variables.collections.mut()[at];
    // The first mode's id is copied before the push, which may move the modes. A collection that
    // had no modes yet has no values to start from.
    const std::optional<std::string> first =
        collection.modes.empty() ? std::nullopt : std::optional<std::string>(collection.modes.front().id);
    collection.modes.push_back({id, name});
    if (first) {
      for (doc::Variable& v : document_.variables.variables.edit()) {
        if (v.collection != collection_id) continue;
        const auto value = v.values.find(*first);
        if (value == v.values.end()) continue;
        // The value is copied out first, since it lives in the same map the next line inserts
        // into.
        doc::VariableValue copy = value->second;
        v.values.insert_or_assign(id, std::move(copy));
      }
    }
    return id;
  }

  // Writes the imported values under the target's mode ids, then fills the modes that are still
  // without one. Values the variable already had in modes that weren't imported stay.
  void write_values(const doc::Variable& imported) {
    const auto mapped = variables_.find(imported.id);
    if (mapped == variables_.end()) return;
    // at() relies on variables() entering only variables whose collection is in collections_.
    const CollectionTarget& collection = collections_.at(imported.collection);
    const std::size_t at = variable_index(document_, mapped->second);
    for (const auto& [mode, value] : imported.values) {
      const auto target_mode = collection.modes.find(mode);
      if (target_mode == collection.modes.end()) continue;
      const auto* alias = std::get_if<VariableValue::Alias>(&value.value);
      if (!alias) {
        document_.variables.variables[at].values.insert_or_assign(target_mode->second, value);
        continue;
      }
      // Aliases are followed through the imported variables alone. One that points elsewhere is
      // reported and leaves that mode as it was.
      const auto target = variables_.find(alias->id);
      if (target == variables_.end()) {
        warnings_.push_back(fmt::format("`{}`: its alias target wasn't imported", imported.name));
        continue;
      }
      // The id it returns is what gets stored. When it refuses, its message becomes a warning and
      // the import goes on.
      auto id = set_variable_alias(document_.variables, std::as_const(document_.variables.variables)[at], target->second);
      if (!id) {
        warnings_.push_back(fmt::format("`{}`: {}", imported.name, id.error()));
        continue;
      }
      document_.variables.variables[at].values.insert_or_assign(target_mode->second,
                                                                VariableValue{VariableValue::Alias{std::move(*id)}});
    }
    const std::size_t collection_at = collection_index(document_, collection.id);
    const std::vector<doc::Mode> modes = document_.variables.collections[collection_at].modes;
    doc::Variable& stored = document_.variables.variables[at];
    // The first value found in mode order fills the gaps: with modes Light, Dark and Dim and a
    // value of 4 for Dark only, Light and Dim get 4 as well.
    std::optional<VariableValue> fill;
    for (const doc::Mode& m : modes) {
      if (const auto value = stored.values.find(m.id); value != stored.values.end()) {
        fill = value->second;
        break;
      }
    }
    // The type's default is used only when the variable has no values whatsoever, for instance
    // because each of its aliases was refused.
    if (!fill && stored.values.empty()) fill = default_variable_value(stored.resolved_type);
    if (!fill) return;
    for (const doc::Mode& m : modes)
      if (!stored.values.contains(m.id)) stored.values.emplace(m.id, *fill);
  }

  doc::Document& document_;
  // Imported collection id to its target.
  std::map<std::string, CollectionTarget, std::less<>> collections_;
  std::map<std::string, std::string, std::less<>> variables_;  // imported id -> target id
  std::uint64_t added_collections_ = 0;
  std::uint64_t added_variables_ = 0;
  // Matched variables, counted whether or not their values differ from what was there.
  std::uint64_t updated_ = 0;
  std::vector<std::string> warnings_;
};

// The JSON is read and parsed before the document is opened for editing, so unreadable input
// changes nothing. Once the merge has begun, problems with single variables become warnings and
// don't stop the rest.
CommandResult import_variables(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.import";
  auto given = read_variables_arg(kCommand, args);
  if (!given) return std::unexpected(given.error());
  if (!*given)
    return std::unexpected(invalid(kCommand, "`variables` (the variables JSON: an object, JSON text or a path) required"));
  std::optional<format::ImportedVariables> imported = format::import_rest_meta_variables(**given);
  if (!imported) return std::unexpected(invalid(kCommand, "not a variables JSON"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  VariablesMerge merge(**d);
  // Assigns the whole list, so it has to come before the two merge steps or their warnings would
  // be lost.
  merge.warnings() = std::move(imported->warnings);
  merge.collections(imported->variables.collections);
  merge.variables(imported->variables.variables);
  return merge.result();
}

}  // namespace

}  // namespace sketvane::engine::styles_cmd

namespace sketvane::engine {

// The export doesn't edit the document but can write to `path`, so that argument is declared as
// reaching outside. The import edits the document and is marked as reaching outside because
// `variables` may be a path to read.
void register_variable_exchange_commands(CommandRegistry& r) {
  using namespace styles_cmd;
  r.add({.id = "variable.export",
         .label = "Export variables",
         .params_help = "{collections? [ids or names; default every collection of this file, not library copies], "
                        "format? (json (default): the local variables JSON that variable.import reads | css: custom "
                        "properties, the default mode on :root and each other mode on "
                        "[data-<collection>=\"<mode>\"]), path? (write it there)}  → {text}, or {path} when written",
         .handler = export_variables,
         .outside_args = {"path"},
         .outside_arg_refusal = kPluginsWriteNoFiles,
         .file_write_args = {"path"}});
  r.add({.id = "variable.import",
         .label = "Import variables",
         .params_help = "{variables (the local variables JSON, as variable.export writes it: an object, JSON text or a "
                        "path)}  collections join this file's collection of the same name (values by mode name; new "
                        "modes and variables are added, a variable of another type is skipped), others are added  → "
                        "{collections (added), variables (added), updated, warnings}",
         .handler = import_variables,
         .edits_document = true,
         .reaches_outside = true});
}

}  // namespace sketvane::engine
