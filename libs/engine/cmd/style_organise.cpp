// Organising a document's shared styles without changing their look:
// duplicating, moving (in the style order and into folders), renaming a
// folder, deleting and listing styles. Folders are only the "/" paths of
// names. Also the list of solid colours a page uses, most used first.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/engine_values_json.hpp"
#include "engine/json/result_json.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/props/text_style_refs.hpp"
#include "engine/styles/document_colors.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

// The index of the style the text names (id, else name, style by style);
// a library's copy is refused, no match is "no style `text`".
std::expected<std::size_t, CommandError> find_style(const doc::Document& document, std::string_view command,
                                                    std::string_view text) {
  const doc::Style* style = doc::style_by_name(document.styles, text);
  if (!style)
    return std::unexpected(invalid_with(command, fmt::format("no style `{}`", base::quote_input(text))));
  if (is_library_style(document, style->id)) return std::unexpected(library_copy_refused(command));
  // The pointer lies inside the list, so the difference is its index. An index still holds after
  // an insertion that moves the elements elsewhere.
  return static_cast<std::size_t>(style - document.styles.data());
}

// How many colours "paint.documentColors" lists without a limit, and at most.
constexpr std::uint64_t kDefaultColorLimit = 21;
// A double, so that std::clamp can take it with the parsed number.
constexpr double kMaxColorLimit = 500;

// A limit that is a number is clamped to 1..500 and truncated; anything
// else is the default.
std::uint64_t color_limit(const Value& args) {
  const Value* given = arg_value(args, "limit");
  if (!given) return kDefaultColorLimit;
  const std::optional<double> n = value_as_number(*given);
  if (!n) return kDefaultColorLimit;
  // Clamping comes before the cast, as a negative double has no defined unsigned value: -4 gives
  // 1, 7.9 gives 7 and 1000 gives 500.
  return static_cast<std::uint64_t>(std::trunc(std::clamp(*n, 1.0, kMaxColorLimit)));
}

// Compares whole paths exactly, so "Brand/Red" does not take the name "Red".
bool name_taken(const doc::Document& document, std::string_view name) {
  return std::any_of(document.styles.begin(), document.styles.end(),
                     [&](const doc::Style& s) { return s.name == name; });
}

// The part of a name after its last "/", untouched; the whole name without one.
std::string_view leaf_of(std::string_view name) {
  // "Brand/Blog/Red" gives "Red". The result is a view into the name, so copy it before assigning
  // to that name.
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// An unset link equals no id and is left alone.
bool clear_if(std::optional<std::string>& ref, std::string_view id) {
  if (ref != id) return false;
  ref.reset();
  return true;
}

// A text layer can hold the id in its layer links, its base style or a single run, so all three
// are searched. Missing one would leave a link to a deleted style.
bool uses_style(const doc::Node& node, std::string_view id) {
  const doc::StyleRefs& refs = node.rare().styles;
  if (refs.fill == id || refs.stroke == id || refs.effect == id || refs.grid == id || refs.text == id) return true;
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text) return false;
  if (text->style.style_id == id) return true;
  return std::any_of(text->runs.begin(), text->runs.end(),
                     [&](const doc::StyleRun& run) { return run.style.style_id == id; });
}

}  // namespace

// The copy keeps the value, description and bindings of the original; only its name and id are
// new.
CommandResult style_duplicate(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.duplicate";
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  auto style_arg = arg_str_required(kCommand, args, "style");
  if (!style_arg) return std::unexpected(style_arg.error());
  auto at = find_style(document, kCommand, *style_arg);
  if (!at) return std::unexpected(at.error());

  doc::Style copy = document.styles[*at];
  const std::string first = copy.name + " copy";
  std::string name = first;
  // With "Red" and "Red copy" present, the first free name is "Red copy 2"; the numbers end at
  // 999.
  for (int n = 2; name_taken(document, name) && n <= 999; ++n) name = fmt::format("{} {}", first, n);
  // All 999 taken: the first candidate, repeated.
  if (name_taken(document, name)) name = first;
  copy.name = std::move(name);
  copy.id = doc::new_style_id(document);
  // Kept for the result, because `copy` is moved into the list below.
  const std::string id = copy.id;
  std::vector<doc::Style>& styles = document.styles.mut();
  styles.insert(styles.begin() + static_cast<std::ptrdiff_t>(*at) + 1, std::move(copy));
  return Value(base::json::Object{{"id", Value(id)}});
}

// All arguments are resolved before the list is taken apart, so an unknown style or a library's
// copy among them refuses the whole move and leaves the order as it was.
CommandResult style_move(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.move";
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  const Value* styles = args.is_object() ? args.find("styles") : nullptr;
  if (!styles || !styles->is_array()) return std::unexpected(invalid(kCommand, "`styles` must be a list of style ids"));
  std::vector<std::size_t> moved;
  for (const Value& item : styles->as_array()) {
    const std::optional<std::string_view> text = item.if_string();
    if (!text) continue;
    auto at = find_style(document, kCommand, *text);
    if (!at) return std::unexpected(at.error());
    moved.push_back(*at);
  }
  if (moved.empty()) return std::unexpected(invalid(kCommand, "no styles to move"));
  // The binary search below needs sorted indices. A style named twice, say by id and by name, must
  // count once.
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());

  // Unset keeps the names as they are, an empty string takes the styles out of folders, and other
  // text is the new folder.
  std::optional<std::string> folder;
  if (const std::optional<std::string> given = arg_str(args, "folder"))
    folder = normalize_name_path(*given).value_or(std::string());
  std::optional<std::string> before;
  if (const std::optional<std::string> given = arg_str(args, "before")) {
    // Looked up without the library check: the anchor only marks a place and is not changed.
    const doc::Style* found = doc::style_by_name(document.styles, *given);
    if (!found)
      return std::unexpected(invalid_with(kCommand, fmt::format("no style `{}`", base::quote_input(*given))));
    // The id is kept because indices and pointers into the list do not survive the split below.
    before = found->id;
  }

  // Both parts keep the list's order, whatever order the arguments had: from A B C D, naming D
  // then B gives block B D and rest A C.
  std::vector<doc::Style> block, rest;
  for (std::size_t i = 0; i < document.styles.size(); ++i) {
    const bool moves = std::binary_search(moved.begin(), moved.end(), i);
    (moves ? block : rest).push_back(std::move(document.styles[i]));
  }
  if (folder) {
    for (doc::Style& s : block) {
      // Copied, since the view would point into the name being assigned. Only the leaf survives:
      // "Old/Sub/Red" moved to "Brand" becomes "Brand/Red".
      const std::string leaf(leaf_of(s.name));
      s.name = folder->empty() ? leaf : *folder + "/" + leaf;
    }
  }
  std::size_t insert_at = rest.size();
  // The position is counted in `rest`: moving B and D before C in A B C D gives A B D C. An anchor
  // that is itself moved is not in `rest`, so the block goes to the end.
  if (before) {
    const auto it = std::find_if(rest.begin(), rest.end(), [&](const doc::Style& s) { return s.id == *before; });
    if (it != rest.end()) insert_at = static_cast<std::size_t>(it - rest.begin());
  }
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insert_at), std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
  document.styles = std::move(rest);
  return ok_result();
}

// Both paths are normalised first, so they compare and join in the form the other commands store.
CommandResult style_rename_folder(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.renameFolder";
  auto folder_arg = arg_str_required(kCommand, args, "folder");
  if (!folder_arg) return std::unexpected(folder_arg.error());
  const std::optional<std::string> folder = normalize_name_path(*folder_arg);
  if (!folder) return std::unexpected(invalid(kCommand, "name can't be empty"));
  auto name_arg = arg_str_required(kCommand, args, "name");
  if (!name_arg) return std::unexpected(name_arg.error());
  const std::optional<std::string> name = normalize_name_path(*name_arg);
  if (!name) return std::unexpected(invalid(kCommand, "name can't be empty"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;

  // The slash keeps folder "Brand" from matching "Brandy/Red".
  const std::string prefix = *folder + "/";
  bool any = false;
  for (doc::Style& s : document.styles.mut()) {
    // Library copies are skipped, not refused; a folder holding nothing else ends in the error
    // below. Subfolders stay: renaming "Brand" to "News" turns "Brand/Blog/Red" into
    // "News/Blog/Red".
    if (!s.name.starts_with(prefix) || is_library_style(document, s.id)) continue;
    s.name = *name + "/" + s.name.substr(prefix.size());
    any = true;
  }
  if (!any)
    return std::unexpected(
        invalid_with(kCommand, fmt::format("no styles in folder `{}`", base::quote_input(*folder))));
  return ok_result();
}

CommandResult style_delete(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.delete";
  auto style_arg = arg_str_required(kCommand, args, "style");
  if (!style_arg) return std::unexpected(style_arg.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  const doc::Style* found = doc::style_by_name(document.styles, *style_arg);
  if (!found) return std::unexpected(invalid(kCommand, "no such style"));
  if (is_library_style(document, found->id)) return std::unexpected(library_copy_refused(kCommand));
  // Copied before the erase, which destroys the style `found` points to.
  const std::string id = found->id;
  std::erase_if(document.styles.mut(), [&](const doc::Style& s) { return s.id == id; });

  // Users are gathered in a reading pass, so no node is opened for change while the node table is
  // being iterated.
  std::vector<NodeId> users;
  for (const auto& [node_id, ref] : document.nodes())
    if (uses_style(ref.get(), id)) users.push_back(node_id);
  // Only the links go: every layer keeps the values the style gave it.
  for (const NodeId node_id : users) {
    doc::Node* node = document.get_node_mut(node_id);
    if (!node) continue;
    // Read first, so that rare_mut() is called only on layers where one of these five links names
    // the style, not on those linked through their text alone.
    const doc::StyleRefs& seen = node->rare().styles;
    if (seen.fill == id || seen.stroke == id || seen.effect == id || seen.grid == id || seen.text == id) {
      doc::StyleRefs& refs = node->rare_mut().styles;
      for (std::optional<std::string>* ref : {&refs.fill, &refs.stroke, &refs.effect, &refs.grid, &refs.text})
        clear_if(*ref, id);
    }
    // Ids in the base style and the runs are apart from `refs.text` and need their own clearing.
    if (auto* text = node->as<doc::NodeKind::Text>()) props::clear_text_style_id(*text, id);
  }
  return ok_result();
}

CommandResult style_list(Engine& engine, const Value& args) {
  // Compared exactly with the words of style_kind_name, so "fill" or "Paint" gives an empty list,
  // not an error.
  const std::optional<std::string> type = arg_str(args, "type");
  auto d = active_doc(engine);
  if (!d) return std::unexpected(d.error());
  base::json::Array out;
  for (const doc::Style& s : (*d)->styles)
    if (!type || style_kind_name(s.kind) == *type) out.push_back(style_to_json_value(s));
  return Value(std::move(out));
}

CommandResult paint_document_colors(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // A page that names no layer has no colours: the walk skips it.
  std::optional<NodeId> root = arg_node_id(args, "page");
  // Without an argument the tab's current page is used; if that is unset too, the result is an
  // empty list.
  if (!root) root = tab->page;
  base::json::Array colors;
  if (root) document_color_entries_to_value(document_colors(*tab->document, *root), color_limit(args), colors);
  return Value(base::json::Object{{"colors", Value(std::move(colors))}});
}

}  // namespace sketvane::engine::styles_cmd
