#pragma once

// Which variables the variable picker lists: the filter that decides one
// candidate, the groups of one picker frame (this file's collections, then
// each usable library's published ones), and the message shown when no
// group is left. Pure: nothing here draws or changes the document.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/library_cache.hpp"
#include "ui/variable_ui/picker_state.hpp"

namespace sketvane::ui {

// The variables whose alias chains, in any mode, lead to one variable (the
// variable itself included), found in one walk over the list's aliases.
// Making that variable an alias of any of them would make a loop.
struct AliasReach {
  const doc::Variable* source = nullptr;
  std::unordered_set<const doc::Variable*> reaching;
  bool reaches(const doc::Variables& variables, const doc::Variable& candidate) const;
};
AliasReach alias_reach(const doc::Variables& variables, const doc::Variable& source);

// The settings of the filter for one frame.
struct CandidateFilter {
  PickerType type = PickerType::Any;
  // Library variables are not offered (style fields, prototype slots).
  bool local_only = false;
  // Lower-cased by the picker; empty matches every name.
  std::string search;
  std::optional<std::string> scope;
  // The variable that would become an alias of the candidate.
  const doc::Variable* alias_source = nullptr;
  // The document's variables, for the alias check.
  const doc::Variables* variables = nullptr;
};

// The plain filter: type, library, search, scope, then for a candidate of
// this file the alias check of "variable.set" run for it.
bool variable_candidate_filter(const CandidateFilter& filter, bool from_library, const doc::Variable& candidate);

// The same answers from a reach found once per document (`reach` for the
// filter's alias source), which the picker asks for every candidate of
// every frame.
bool variable_fits(const CandidateFilter& filter, const AliasReach* reach, bool from_library,
                   const doc::Variable& candidate);

// A library link whose file the editor has loaded, with the id the link
// names.
struct UsableLibrary {
  doc::LibraryLink link;
  std::shared_ptr<const doc::PublishedLibrary> library;
};
std::vector<UsableLibrary> usable_libraries(const doc::Document& document, const engine::LibraryCache& cache);

struct VariableGroup {
  const doc::Collection* collection = nullptr;
  // Null for this file's collections.
  const UsableLibrary* library = nullptr;
  std::vector<const doc::Variable*> variables;
};

// This file's collections in order, less the local copies of library
// collections, then each library's published collections; each with the
// fitting variables (local copies of library variables left out), empty
// groups dropped.
std::vector<VariableGroup> variable_groups(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                           const CandidateFilter& filter, const AliasReach* reach);

// The settings a picker target gives for the document and search text.
CandidateFilter picker_filter(const doc::Document& document, const VariablePickerState& state,
                              std::string_view search);

// The message under an empty list, by type: "fit here" when variables of
// the type exist at all, else "yet" with where to create them.
std::string_view empty_picker_message(PickerType type, bool type_exists);
// The message for the document: whether variables of the type exist is
// told by making the groups again with the type test alone.
std::string_view empty_picker_message(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                      PickerType type);

}  // namespace sketvane::ui
