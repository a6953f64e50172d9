/*
 * Turns documents and window state into what the variables window shows, and user input into
 * names, JSON arguments and command batches, without drawing or running a command itself.
 * variable_sources puts the file first and its libraries after it; the selection functions rely on
 * that order, and the filtering and naming functions take the lists it builds. Groups are not
 * stored anywhere: they are read from the slashes in variable names, so renaming or deleting one
 * becomes a step for each variable in it. Most results are plain values, but sources, visible
 * variables and name parts point into the documents they came from, which must outlive them.
 */
#include "ui/variables_panel/variables_model.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/styles/binding_paths.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// A library can be asked for by id or by name. normalise_selection later replaces whichever was
// given with the id.
bool matches_library(const VariableSource& source, std::string_view key) {
  return source.library && (source.library->id == key || source.library->name == key);
}

// One entry of a batch's "commands" list: the command's name with its own parameters.
json::Value step(std::string_view command, json::Object params) {
  return json::Value(json::Object{{"command", json::Value(command)}, {"params", json::Value(std::move(params))}});
}

// Reads a count that may be stored as a signed or an unsigned integer. A missing key, a negative
// number or another kind of value counts as 0.
std::uint64_t count_of(const json::Value& result, std::string_view key) {
  const json::Value* v = result.find(key);
  if (!v) return 0;
  if (v->kind() == json::Kind::U64) return v->as_u64();
  if (v->kind() == json::Kind::I64 && v->as_i64() >= 0) return static_cast<std::uint64_t>(v->as_i64());
  return 0;
}

json::Value string_list(const std::vector<std::string>& items) {
  json::Array out;
  out.reserve(items.size());
  for (const std::string& s : items) out.emplace_back(s);
  return json::Value(std::move(out));
}

}  // namespace

// The sources hold raw pointers into the documents' variables; the owner kept beside them shares
// ownership so that those pointers stay valid. The file's source comes first even when it is empty
// and is the one without a library.
std::vector<VariableSource> variable_sources(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                            std::shared_ptr<const doc::Document> owner) {
  std::vector<VariableSource> out;
  VariableSource file;
  // This covers all variables of the document, including those of libraries, while the two lists
  // filled below leave the library ones out.
  file.all = &document.variables;
  file.owner = std::move(owner);
  for (const doc::Collection& c : document.variables.collections)
    if (!engine::is_library_collection(document, c.id)) file.collections.push_back(&c);
  for (const doc::Variable& v : document.variables.variables)
    if (!engine::is_library_variable(document, v.id)) file.variables.push_back(&v);
  out.push_back(std::move(file));
  for (const UsableLibrary& library : libraries) {
    // The manifest says what is published, and the library's document holds the actual collections
    // and variables. Both are needed to fill the lists.
    const doc::LibraryManifest& manifest = library.library->manifest;
    const doc::Variables& theirs = library.library->document->variables;
    VariableSource source;
    source.library = VariableSource::Library{library.link.id, library.link.name};
    source.all = &theirs;
    source.owner = library.library->document;
    for (const doc::Collection& c : theirs.collections) {
      // An item that the manifest does not list, or lists as unpublished, is not offered.
      if (std::any_of(manifest.collections.begin(), manifest.collections.end(),
                      [&](const doc::LibraryCollection& m) { return m.id == c.id && m.published; }))
        source.collections.push_back(&c);
    }
    for (const doc::Variable& v : theirs.variables) {
      if (std::any_of(manifest.variables.begin(), manifest.variables.end(),
                      [&](const doc::LibraryVariable& m) { return m.id == v.id && m.published; }))
        source.variables.push_back(&v);
    }
    out.push_back(std::move(source));
  }
  return out;
}

// Runs through all ids before looking at any name, so a collection whose name equals another one's
// id cannot take its place. Among equal names the first wins.
const doc::Collection* source_collection(const VariableSource& source, std::string_view key) {
  for (const doc::Collection* c : source.collections)
    if (c->id == key) return c;
  for (const doc::Collection* c : source.collections)
    if (c->name == key) return c;
  return nullptr;
}

const VariableSource* selected_source(std::span<const VariableSource> sources, const VariablesWindowState& state) {
  // No library chosen means the file itself, which has to be the first source. A list that starts
  // with a library gives null.
  if (!state.library) return sources.empty() || sources.front().library ? nullptr : &sources.front();
  for (const VariableSource& s : sources)
    if (matches_library(s, *state.library)) return &s;
  return nullptr;
}

// Makes the selection point at something that exists, and rewrites names as ids. It works on the
// same state that variables_request_state fills from outside, where either may be given.
void normalise_selection(std::span<const VariableSource> sources, VariablesWindowState& state) {
  const VariableSource* source = selected_source(sources, state);
  const doc::Collection* collection = nullptr;
  if (source) {
    if (!state.collection) {
      // A source without collections leaves this null, which leads to the fallback below.
      if (!source->collections.empty()) collection = source->collections.front();
    } else {
      collection = source_collection(*source, *state.collection);
    }
  }
  // If the library or the collection is not found, the selection goes back to the file's first
  // collection, not to the library's first. Both end up unset when the file has none.
  if (!source || !collection) {
    source = sources.empty() || sources.front().library ? nullptr : &sources.front();
    collection = source && !source->collections.empty() ? source->collections.front() : nullptr;
  }
  state.library = source && source->library ? std::optional<std::string>(source->library->id) : std::nullopt;
  state.collection = collection ? std::optional<std::string>(collection->id) : std::nullopt;
  // Library variables are not edited from here, so an open edit is dropped when a library is
  // selected.
  if (state.library) state.editing.reset();
}

// Leaves a margin around the window, then applies the limits. A 600 by 400 area gives 520 by 280;
// at 1280 by 720 both upper limits apply, giving 880 by 480. In a very small area the minimum
// wins, even if it is larger than the area.
WindowSize variables_window_size(float w, float h) {
  return {std::min(std::max(w - 80.0f, 480.0f), 880.0f), std::min(std::max(h - 120.0f, 240.0f), 480.0f)};
}

// Fills the available width, but grows beyond it when the name column, the modes and the add
// button need more.
float variables_table_width(float available, std::size_t modes) {
  return std::max(available, kNameColumnWidth + kModeColumnWidth * static_cast<float>(modes) + kAddModeWidth);
}

// A variable "ui/button/bg" adds one to "ui" and one to "ui/button". The map's keys are views into
// the variables' names and are copied into strings only at the end. Groups come out in plain byte
// order of their paths.
std::vector<GroupCount> group_counts(std::span<const doc::Variable* const> variables) {
  // One pass over the names: each name counts once in every group above it.
  std::map<std::string_view, std::size_t, std::less<>> counts;
  for (const doc::Variable* v : variables) {
    const std::string_view name = v->name;
    // Starts at 1, so a slash at the very beginning does not make a group with an empty path.
    for (std::size_t i = 1; i < name.size(); ++i)
      if (name[i] == '/') ++counts[name.substr(0, i)];
  }
  std::vector<GroupCount> out;
  out.reserve(counts.size());
  for (const auto& [path, count] : counts) out.push_back({std::string(path), count});
  return out;
}

std::vector<std::string> group_paths(std::span<const doc::Variable* const> variables) {
  std::vector<std::string> out;
  for (GroupCount& g : group_counts(variables)) out.push_back(std::move(g.path));
  return out;
}

// Counts slashes: "ui" has depth 0 and "ui/button" depth 1.
std::size_t group_depth(std::string_view path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')); }

// Everything before the last slash: "ui/button/bg" gives "ui/button", and a name without a slash
// gives an empty view. The result points into the name passed in.
std::string_view group_of(std::string_view name) {
  const std::size_t at = name.rfind('/');
  return at == std::string_view::npos ? std::string_view{} : name.substr(0, at);
}

std::string_view leaf_of(std::string_view name) {
  const std::size_t at = name.rfind('/');
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

// The slash right after the path is what counts: "color" contains "color/red" but not
// "colors/red", nor itself. Testing the length first keeps name[path.size()] within the name.
bool in_group(std::string_view name, std::string_view path) {
  return name.size() > path.size() && name.starts_with(path) && name[path.size()] == '/';
}

std::vector<const doc::Variable*> visible_variables(std::span<const doc::Variable* const> variables,
                                                     std::string_view collection, const std::optional<std::string>& group,
                                                     std::string_view search) {
  // An empty or blank search matches everything. Otherwise the text is looked for anywhere in the
  // full name, group path included, ignoring case.
  const std::string query = base::utf8::to_lower(base::utf8::trim_white_space(search));
  std::vector<const doc::Variable*> out;
  for (const doc::Variable* v : variables) {
    if (v->collection != collection) continue;
    // Variables in deeper groups below the chosen one are kept as well.
    if (group && !in_group(v->name, *group)) continue;
    if (!query.empty() && base::utf8::to_lower(v->name).find(query) == std::string::npos) continue;
    out.push_back(v);
  }
  // Compares the group path only, so the stable sort leaves the variables inside a group in file
  // order. Those without a group have an empty path and come first.
  const auto by_group = [](const doc::Variable* a, const doc::Variable* b) {
    return group_of(a->name) < group_of(b->name);
  };
  // Files mostly keep each group together already.
  if (!std::is_sorted(out.begin(), out.end(), by_group)) std::stable_sort(out.begin(), out.end(), by_group);
  return out;
}

// With "Collection" and "Collection 2" taken the answer is "Collection 3". The names are views, so
// the strings behind them must live until the call returns.
std::string unique_name(std::string_view base, const std::vector<std::string_view>& taken) {
  const std::set<std::string_view, std::less<>> names(taken.begin(), taken.end());
  const auto used = [&](std::string_view name) { return names.contains(name); };
  if (!used(base)) return std::string(base);
  for (int n = 2; n <= 9999; ++n) {
    std::string candidate = fmt::format("{} {}", base, n);
    if (!used(candidate)) return candidate;
  }
  // After 9999 tries the base name is returned although it is taken, so the result is not unique
  // in that one case.
  return std::string(base);
}

std::string unique_collection_name(std::span<const doc::Collection* const> collections) {
  std::vector<std::string_view> taken;
  for (const doc::Collection* c : collections) taken.push_back(c->name);
  return unique_name("Collection", taken);
}

std::string unique_mode_name(std::string_view base, const doc::Collection& collection) {
  std::vector<std::string_view> taken;
  for (const doc::Mode& m : collection.modes) taken.push_back(m.name);
  return unique_name(base, taken);
}

std::string new_variable_name(std::string_view label, std::span<const doc::Variable* const> variables,
                              std::string_view collection) {
  std::vector<std::string_view> taken;
  // Names only have to differ within a collection; the same name in another one is no conflict.
  for (const doc::Variable* v : variables)
    if (v->collection == collection) taken.push_back(v->name);
  return unique_name(label, taken);
}

// Takes in the variables of nested groups too, since in_group accepts any depth. A group with no
// variables gives a batch with an empty command list.
json::Value delete_group_batch(std::span<const doc::Variable* const> variables, std::string_view collection,
                               std::string_view path) {
  json::Array steps;
  for (const doc::Variable* v : variables) {
    if (v->collection != collection || !in_group(v->name, path)) continue;
    steps.push_back(step("variable.delete", json::Object{{"variable", json::Value(v->id)}}));
  }
  return json::Value(json::Object{{"label", json::Value("Delete group")}, {"commands", json::Value(std::move(steps))}});
}

// Renames the last segment only. A typed slash becomes a dash, so renaming cannot create a further
// level: "ui/button" with " a/b " typed gives "ui/a-b".
std::string renamed_group_path(std::string_view old_path, std::string_view typed) {
  std::string segment(base::utf8::trim_white_space(typed));
  std::replace(segment.begin(), segment.end(), '/', '-');
  const std::size_t at = old_path.rfind('/');
  if (at == std::string_view::npos) return segment;
  return fmt::format("{}/{}", old_path.substr(0, at), segment);
}

std::optional<json::Value> rename_group_batch(std::span<const doc::Variable* const> variables,
                                              std::string_view collection, std::string_view old_path,
                                              std::string_view typed) {
  // A blank name gives no batch at all, which lets the caller tell it from a batch without steps.
  if (base::utf8::trim_white_space(typed).empty()) return std::nullopt;
  const std::string new_path = renamed_group_path(old_path, typed);
  json::Array steps;
  for (const doc::Variable* v : variables) {
    if (v->collection != collection || !in_group(v->name, old_path)) continue;
    // Keeps what follows the old path. Renaming "ui/button" to "ui/btn" takes "ui/button/bg" from
    // character 10 on, "bg", and gives "ui/btn/bg". in_group has already made sure that the name
    // is longer than the path.
    const std::string name = fmt::format("{}/{}", new_path, std::string_view(v->name).substr(old_path.size() + 1));
    steps.push_back(step("variable.update", json::Object{{"variable", json::Value(v->id)}, {"name", json::Value(name)}}));
  }
  return json::Value(json::Object{{"label", json::Value("Rename group")}, {"commands", json::Value(std::move(steps))}});
}

// Keeps the group filter on the same variables after a rename. The selected "ui/button/hover"
// becomes "ui/btn/hover"; the part cut off here keeps its leading slash, unlike in
// rename_group_batch. A group outside the old path is returned as it is.
std::optional<std::string> group_after_rename(const std::optional<std::string>& group, std::string_view old_path,
                                              std::string_view new_path) {
  if (!group) return group;
  if (*group == old_path) return std::string(new_path);
  if (in_group(*group, old_path)) return fmt::format("{}{}", new_path, std::string_view(*group).substr(old_path.size()));
  return group;
}

// Clears the filter if it stood on the deleted group or inside it, and leaves any other one alone.
std::optional<std::string> group_after_delete(const std::optional<std::string>& group, std::string_view path) {
  if (group && (*group == path || in_group(*group, path))) return std::nullopt;
  return group;
}

// Gives the full colour text to store, or nothing when the input is not a colour. With the current
// alpha at 0.5, "ff0000" stays half transparent, while eight digits such as "ff000080" bring their
// own alpha.
std::optional<std::string> colour_cell_text(std::string_view typed, const doc::Color& current) {
  const std::optional<doc::Color> parsed = doc::Color::from_hex(typed);
  if (!parsed) return std::nullopt;
  // Spaces and leading # signs are removed so that only the digits are counted.
  std::string_view digits = base::utf8::trim_white_space(typed);
  while (digits.starts_with('#')) digits.remove_prefix(1);
  doc::Color out = *parsed;
  if (digits.size() != 8) {
    // NaN is tested by itself because std::clamp would let it through.
    const float a = std::isnan(current.a) ? 0.0f : std::clamp(current.a, 0.0f, 1.0f);
    out.a = a;
  }
  return out.to_hex();
}

std::string colour_cell_label(const doc::Color& colour) { return colour.to_hex_rgb(); }

std::string opacity_text(float alpha) {
  // Rounding infinity or NaN to an integer has no defined result, so these show as 0%. An alpha of
  // 0.333 gives "33%".
  const float a = std::isfinite(alpha) ? alpha : 0.0f;
  return fmt::format("{}%", static_cast<long>(std::lround(a * 100.0f)));
}

// Has one overload for each kind of value. An alias becomes null, so a value has to be resolved
// before it is passed here if the alias is to be replaced by what it stands for.
json::Value variable_value_json(const doc::VariableValue& value) {
  struct Visit {
    json::Value operator()(const doc::VariableValue::Color& c) const { return json::Value(c.value.to_hex()); }
    json::Value operator()(const doc::VariableValue::Number& n) const { return json::Value::f64_or_null(n.value); }
    json::Value operator()(const doc::VariableValue::String& s) const { return json::Value(s.value); }
    json::Value operator()(const doc::VariableValue::Boolean& b) const { return json::Value(b.value); }
    json::Value operator()(const doc::VariableValue::Alias&) const { return json::Value(nullptr); }
  };
  return std::visit(Visit{}, value.value);
}

// Lists scopes in the order of the type's own table and leaves out stored ones that the type does
// not support.
std::vector<std::string> allowed_scopes(const doc::Variable& variable) {
  std::vector<std::string> out;
  for (const engine::VariableScope& s : engine::scopes_for_type(variable.resolved_type))
    if (variable.allows_scope(s.id)) out.emplace_back(s.id);
  return out;
}

// Null lifts the restriction, and an empty array allows no scope. Unticking the "all" row
// therefore clears every scope, ready for single ones to be ticked.
json::Value all_scopes_toggled(const doc::Variable& variable) {
  if (!variable.scopes) return json::Value(json::Array{});
  return json::Value(nullptr);
}

// Starts from the scopes allowed now, so the first click on an unrestricted variable yields a list
// of the others. Ticking the last missing scope gives a full list, not null, so the variable still
// counts as restricted.
json::Value scope_toggled(const doc::Variable& variable, std::string_view scope) {
  std::vector<std::string> allowed = allowed_scopes(variable);
  const auto it = std::find(allowed.begin(), allowed.end(), scope);
  if (it != allowed.end()) {
    allowed.erase(it);
  } else {
    allowed.emplace_back(scope);
  }
  return string_list(allowed);
}

// The first of three modes gets rename, duplicate, move right and delete; the middle one gets all
// six entries. A lone mode cannot be deleted. The texts are also the keys by which mode_menu picks
// its action, so both places must change together.
std::vector<std::string_view> mode_menu_entries(std::size_t index, std::size_t count) {
  std::vector<std::string_view> out{"Rename mode", "Duplicate mode"};
  if (index > 0) out.push_back("Set as default");
  if (index > 0) out.push_back("Move column left");
  // Adding to the index instead of subtracting from the count avoids wrapping when the count is 0.
  if (index + 1 < count) out.push_back("Move column right");
  if (count >= 2) out.push_back("Delete mode");
  return out;
}

// An inherited variable can be edited and duplicated but neither renamed nor deleted here. "Reset
// overrides" appears as soon as one mode is overridden. variable_menu matches these texts
// literally.
std::vector<std::string_view> variable_menu_entries(const doc::Variable& variable, bool inherited) {
  std::vector<std::string_view> out{"Edit variable"};
  if (!inherited) out.push_back("Rename");
  if (!variable.overrides.empty()) out.push_back("Reset overrides");
  out.push_back("Duplicate");
  if (!inherited) out.push_back("Delete variable");
  return out;
}

std::string import_toast(const json::Value& result) {
  const std::uint64_t added = count_of(result, "variables");
  const std::uint64_t updated = count_of(result, "updated");
  // The number of new variables picks the singular or plural form; the updated count is just
  // inserted, even when it is 0.
  std::string text = tr_plural("Imported {n} new variables, updated {updated}", "Imported {n} new variable, updated {updated}",
                               static_cast<std::int64_t>(added), {{"updated", std::to_string(updated)}});
  const json::Value* warnings = result.find("warnings");
  // A missing "warnings" key, or one that is not an array, counts as no warnings and adds no
  // second sentence.
  const std::size_t count = warnings && warnings->is_array() ? warnings->as_array().size() : 0;
  if (count > 0) {
    text += ' ';
    text += tr_plural("({n} warnings: some entries were skipped)", "({n} warning: some entries were skipped)",
                      static_cast<std::int64_t>(count));
  }
  return text;
}

// A document named "Theme" exported as "json" gives "Theme.variables.json"; without a name it is
// "variables.json".
std::string export_file_name(const std::optional<std::string>& document_name, std::string_view format) {
  if (!document_name) return fmt::format("variables.{}", format);
  return fmt::format("{}.variables.{}", *document_name, format);
}

// The leading letter keeps the kinds apart, so a collection and a variable with the same id get
// different editors. Equal targets give the same id every time, which lets other code find the
// editor again.
WidgetId rename_editor_id(const RenameTarget& target) {
  struct Key {
    std::string operator()(const RenameTarget::Collection& c) const { return fmt::format("c\x1f{}", c.collection); }
    std::string operator()(const RenameTarget::Mode& m) const { return fmt::format("m\x1f{}\x1f{}", m.collection, m.mode); }
    std::string operator()(const RenameTarget::Variable& v) const { return fmt::format("v\x1f{}", v.variable); }
    std::string operator()(const RenameTarget::Group& g) const { return fmt::format("g\x1f{}\x1f{}", g.collection, g.path); }
  };
  return child_id(widget_id("vars_rename", std::visit(Key{}, target.value)), "te");
}

// The two layers of optional mean different things: an empty outer one says that the value was not
// understood, an empty inner one asks for no window. True gives a default state, and a string
// names a collection.
std::optional<std::optional<VariablesWindowState>> variables_request_state(const json::Value& value) {
  if (value.is_bool()) {
    // The inner type is spelled out because returning std::nullopt would empty the outer optional
    // and turn "no window" into "not understood".
    if (!value.as_bool()) return std::optional<VariablesWindowState>();
    return std::optional<VariablesWindowState>(VariablesWindowState{});
  }
  if (value.is_string()) {
    VariablesWindowState state;
    state.collection = std::string(value.as_string());
    return std::optional<VariablesWindowState>(std::move(state));
  }
  if (value.is_object()) {
    VariablesWindowState state;
    // A key that is missing or not a string is ignored, so an empty object opens the window with
    // its default state.
    if (const json::Value* l = value.find("library"); l && l->is_string()) state.library = std::string(l->as_string());
    if (const json::Value* c = value.find("collection"); c && c->is_string())
      state.collection = std::string(c->as_string());
    return std::optional<VariablesWindowState>(std::move(state));
  }
  return std::nullopt;
}

void open_variables_window(std::optional<VariablesWindowState>& window) {
  // A window that is already open keeps its selection and any edit in progress.
  if (!window) window.emplace();
}

}  // namespace sketvane::ui
