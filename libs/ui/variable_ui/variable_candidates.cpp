/*
 * Decides which variables a picker may list and gathers them into groups for one frame.
 * picker_filter turns the target and the search text into a CandidateFilter; variable_groups runs
 * variable_fits over the document's variables, then over those of the libraries found by
 * usable_libraries. For an alias target, the AliasReach passed along must come from alias_reach
 * with the same variables and source as the filter. Groups and filters hold plain pointers into
 * the document and the library list, so both must outlive them.
 */
#include "ui/variable_ui/variable_candidates.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/utf8.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/styles/binding_paths.hpp"

namespace sketvane::ui {

namespace {

// The two enums are compared by number, so matching entries (Float here and Number in the
// document's type, for one) must keep equal values.
bool type_matches(PickerType type, const doc::Variable& candidate) {
  return type == PickerType::Any || static_cast<std::uint8_t>(type) == static_cast<std::uint8_t>(candidate.resolved_type);
}

// The tests both filters share, in their order: type, library, search,
// scope. The alias check comes after.
bool passes_plain_tests(const CandidateFilter& filter, bool from_library, const doc::Variable& candidate) {
  if (!type_matches(filter.type, candidate)) return false;
  if (from_library && filter.local_only) return false;
  // Only the name is lowered here, so the search must arrive in lower case: "space/m" finds
  // "Space/MD", "Space" does not. A match may start anywhere in the name.
  if (!filter.search.empty() && base::utf8::to_lower(candidate.name).find(filter.search) == std::string::npos)
    return false;
  if (filter.scope && !candidate.allows_scope(*filter.scope)) return false;
  return true;
}

// A record ties a library item to the copy this document keeps under a local id; variable_groups
// skips such ids so that the copy is not listed beside the original.
bool is_local_copy(std::span<const doc::ImportedRecord> records, std::string_view id) {
  return doc::imported_record_by_local(records, id) != nullptr;
}

}  // namespace

// The result holds pointers into the variable list and is valid only while that list stays in
// place and unchanged.
AliasReach alias_reach(const doc::Variables& variables, const doc::Variable& source) {
  // The alias walk of "variable.set" goes forward from a candidate; here the
  // edges are turned round once, so that one walk back from the source
  // finds every variable from which it can be reached.
  AliasReach reach;
  reach.source = &source;
  std::unordered_map<const doc::Variable*, std::vector<const doc::Variable*>> aliased_by;
  std::vector<const doc::Variable*> stack{&source};
  for (const doc::Variable& v : variables.variables) {
    for (const auto& [mode, value] : v.values) {
      const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value);
      if (!alias) continue;
      const doc::Variable* to = doc::variable_by_id(variables, alias->id);
      // Edges that end at the source go straight on the stack. The id is compared too, as the
      // lookup may find another variable first. With source a, where b and d alias a, and c
      // aliases b, the stack starts as a, b, d and c waits under b.
      if (alias->id == source.id || to == &source) {
        stack.push_back(&v);
      } else if (to) {
        // An alias whose target is not found gives no edge.
        aliased_by[to].push_back(&v);
      }
    }
  }
  while (!stack.empty()) {
    const doc::Variable* at = stack.back();
    stack.pop_back();
    // A variable already in the set is not walked again, which ends the walk on loops the document
    // already has, such as x ↔ y, and on a variable pushed once for each of two modes.
    if (!reach.reaching.insert(at).second) continue;
    if (const auto it = aliased_by.find(at); it != aliased_by.end())
      for (const doc::Variable* from : it->second) stack.push_back(from);
  }
  return reach;
}

// True means "do not offer", which includes a candidate whose id finds nothing.
bool AliasReach::reaches(const doc::Variables& variables, const doc::Variable& candidate) const {
  if (!source) return false;
  // The alias names the candidate by its id, which may find another
  // variable first (one named like it).
  const doc::Variable* to = doc::variable_by_id(variables, candidate.id);
  if (!to) return true;
  if (to->id == source->id) return true;
  const doc::Variable* at = doc::variable_by_id(variables, to->id);
  return at && reaching.contains(at);
}

bool variable_candidate_filter(const CandidateFilter& filter, bool from_library, const doc::Variable& candidate) {
  if (!passes_plain_tests(filter, from_library, candidate)) return false;
  // Library candidates skip the alias check, as their ids belong to the library's own variables,
  // not to filter.variables.
  if (from_library || !filter.alias_source || !filter.variables) return true;
  // Only whether the engine accepts the alias counts; the value it returns is dropped.
  return engine::set_variable_alias(*filter.variables, *filter.alias_source, candidate.id).has_value();
}

bool variable_fits(const CandidateFilter& filter, const AliasReach* reach, bool from_library,
                   const doc::Variable& candidate) {
  if (!passes_plain_tests(filter, from_library, candidate)) return false;
  if (from_library || !filter.alias_source || !filter.variables) return true;
  if (!reach) return variable_candidate_filter(filter, from_library, candidate);
  const doc::Variable* to = doc::variable_by_id(*filter.variables, candidate.id);
  // Needed even after the plain type test: with PickerType::Any a colour gets this far for a
  // number source, and is turned down here.
  if (!to || to->resolved_type != filter.alias_source->resolved_type) return false;
  return !reach->reaches(*filter.variables, candidate);
}

std::vector<UsableLibrary> usable_libraries(const doc::Document& document, const engine::LibraryCache& cache) {
  std::vector<UsableLibrary> out;
  for (const doc::LibraryLink& link : document.libraries->enabled) {
    const auto it = cache.find(link.path);
    // No entry means the library is not loaded yet; an entry without a result means that loading
    // failed.
    if (it == cache.end() || !it->second.result) continue;
    const std::shared_ptr<const doc::PublishedLibrary>& library = *it->second.result;
    // The path may hold a different library from the one linked, so the ids must agree.
    if (!library || !library->document || library->manifest.id != link.id) continue;
    out.push_back({link, library});
  }
  return out;
}

std::vector<VariableGroup> variable_groups(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                           const CandidateFilter& filter, const AliasReach* reach) {
  std::vector<VariableGroup> groups;
  const doc::Libraries& links = *document.libraries;
  for (const doc::Collection& collection : document.variables.collections) {
    if (is_local_copy(links.collections, collection.id)) continue;
    VariableGroup group{.collection = &collection};
    for (const doc::Variable& v : document.variables.variables) {
      // A copy can also sit in a local collection, so variables are tested one by one as well as
      // collections.
      if (v.collection != collection.id || is_local_copy(links.variables, v.id)) continue;
      if (variable_fits(filter, reach, false, v)) group.variables.push_back(&v);
    }
    if (!group.variables.empty()) groups.push_back(std::move(group));
  }
  for (const UsableLibrary& library : libraries) {
    const doc::LibraryManifest& manifest = library.library->manifest;
    const doc::Variables& theirs = library.library->document->variables;
    // An item the manifest does not list counts as unpublished.
    const auto published_collection = [&](std::string_view id) {
      return std::any_of(manifest.collections.begin(), manifest.collections.end(),
                         [&](const doc::LibraryCollection& c) { return c.id == id && c.published; });
    };
    const auto published_variable = [&](std::string_view id) {
      return std::any_of(manifest.variables.begin(), manifest.variables.end(),
                         [&](const doc::LibraryVariable& v) { return v.id == id && v.published; });
    };
    for (const doc::Collection& collection : theirs.collections) {
      if (!published_collection(collection.id)) continue;
      VariableGroup group{.collection = &collection, .library = &library};
      for (const doc::Variable& v : theirs.variables) {
        if (v.collection != collection.id || !published_variable(v.id)) continue;
        if (variable_fits(filter, reach, true, v)) group.variables.push_back(&v);
      }
      if (!group.variables.empty()) groups.push_back(std::move(group));
    }
  }
  return groups;
}

CandidateFilter picker_filter(const doc::Document& document, const VariablePickerState& state,
                              std::string_view search) {
  CandidateFilter filter{.type = state.expected_type,
                         .local_only = false,
                         .search = base::utf8::to_lower(search),
                         .scope = std::nullopt,
                         .alias_source = nullptr,
                         .variables = &document.variables};
  if (const auto* layers = std::get_if<PickerTarget::Layers>(&state.target.value)) {
    // The first layer alone sets the scope, whatever the others are. With no layers, scope stays
    // unset and no variable is dropped for it.
    if (!layers->ids.empty()) {
      if (const auto scope = engine::variable_field_scope(document, layers->ids.front(), layers->field))
        filter.scope = std::string(*scope);
    }
  } else if (const auto* alias = std::get_if<PickerTarget::Alias>(&state.target.value)) {
    // If the edited variable no longer exists this is null, and the filters then skip the alias
    // check.
    filter.alias_source = doc::variable_by_id(document.variables, alias->variable);
  } else {
    filter.local_only = true;
  }
  return filter;
}

std::string_view empty_picker_message(PickerType type, bool type_exists) {
  if (type_exists) {
    switch (type) {
      case PickerType::Color:
        return "No colour variables fit here.";
      case PickerType::Float:
        return "No number variables fit here.";
      case PickerType::String:
        return "No string variables fit here.";
      case PickerType::Boolean:
        return "No boolean variables fit here.";
      case PickerType::Any:
        break;
    }
    return "No variables fit here.";
  }
  switch (type) {
    case PickerType::Color:
      return "No colour variables yet. Create them in Local variables.";
    case PickerType::Float:
      return "No number variables yet. Create them in Local variables.";
    case PickerType::String:
      return "No string variables yet. Create them in Local variables.";
    case PickerType::Boolean:
      return "No boolean variables yet. Create them in Local variables.";
    case PickerType::Any:
      break;
  }
  return "No variables yet. Create them in Local variables.";
}

// Search, scope and alias source stay unset, so a null reach is enough here, and library variables
// count as existing.
std::string_view empty_picker_message(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                      PickerType type) {
  const CandidateFilter type_only{.type = type};
  return empty_picker_message(type, !variable_groups(document, libraries, type_only, nullptr).empty());
}

}  // namespace sketvane::ui
