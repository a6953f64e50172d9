// Shared styles: creating them from a layer, a text selection or JSON,
// linking layers and characters to them and unlinking them, editing their
// values and binding their fields to variables. This file also holds the
// module's ordered command list: the page's colours first, then the style
// commands, and the variable commands after them.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/style_args.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/props/style_link.hpp"
#include "engine/props/style_values.hpp"
#include "engine/styles/binding_paths.hpp"
#include "engine/styles/resolution.hpp"
#include "engine/support/member_case.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

using base::json::Object;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The index of the style the text names (id, else name, on each style in
// turn); a library's style may not be changed here.
std::expected<std::size_t, CommandError> style_to_edit(const doc::Document& document, std::string_view command,
                                                       std::string_view text) {
  // Returns an index, not the pointer, because callers go on to open the list through mut() and
  // must find the style again there.
  const doc::Style* style = doc::style_by_name(document.styles, text);
  if (!style) return std::unexpected(invalid(command, "no such style"));
  if (is_library_style(document, style->id)) return std::unexpected(library_copy_refused(command));
  return static_cast<std::size_t>(style - document.styles.data());
}

// What a style of that type takes from the layer: its fills ("fill",
// "paint", "color"), strokes, effects, layout grids, or a text layer's
// base style without its link.
std::optional<doc::StyleKind> style_value_from_node(std::string_view type, const doc::Node& layer) {
  // These three words are one type. style.update passes "paint" from style_kind_name, so
  // redefining a paint style from a layer reads its fills, not its strokes. A layer with no fills
  // still gives a value, an empty paint list.
  if (type == "fill" || type == "paint" || type == "color")
    return doc::StyleKind{doc::StyleKind::Paint{layer.fills.get()}};
  // The value has the same kind as one from fills. That it came from strokes is not recorded in
  // the style; only the slot chosen by slot_for_type tells the two apart when the layer is linked.
  if (type == "stroke") return doc::StyleKind{doc::StyleKind::Paint{layer.strokes.get()}};
  if (type == "effect") return doc::StyleKind{doc::StyleKind::Effect{layer.cold().effects}};
  if (type == "grid") return doc::StyleKind{doc::StyleKind::Grid{layer.rare().grids}};
  if (type == "text") {
    const auto* text = layer.as<doc::NodeKind::Text>();
    // No value here means the layer can't supply one. style.create turns that into an error, while
    // style.update leaves the style's value as it is.
    if (!text) return std::nullopt;
    return doc::StyleKind{doc::StyleKind::Text{doc::text_style_of(text->style)}};
  }
  return std::nullopt;
}

// Writers name a text style's members in camelCase or snake_case
// ("fontSize", "font_size"): they are normalised before the record is read.
std::expected<doc::StyleKind, CommandError> style_value_from_json(std::string_view command, const Value& value) {
  // The parser reports its reason as text, which is passed on under the command's name.
  // text_style_of then makes the stored form, as it does for styles taken from a layer or a run.
  auto style = text_style_from_value_in_engine(style_value_members(value));
  if (!style) return std::unexpected(invalid_with(command, std::move(style.error())));
  return doc::StyleKind{doc::StyleKind::Text{doc::text_style_of(*style)}};
}

// A style value of the kind from a "value" argument, through the engine's
// JSON forms of paints, text styles, effects and layout grids.
std::expected<doc::StyleKind, CommandError> style_value_from_argument(std::string_view command,
                                                                      std::string_view kind, const Value& value) {
  // "stroke" is not among the words here: a paint value is given as "paint", "fill" or "color",
  // and "stroke" only says where on a layer to take paints from.
  if (kind == "fill" || kind == "paint" || kind == "color") {
    std::optional<std::vector<doc::Paint>> paints = value_as_paints(value);
    if (!paints) return std::unexpected(invalid(command, "value: paints"));
    return doc::StyleKind{doc::StyleKind::Paint{std::move(*paints)}};
  }
  if (kind == "text") return style_value_from_json(command, value);
  if (kind == "grid") {
    auto grids = grids_arg_from_value(value);
    if (!grids) return std::unexpected(invalid_with(command, std::move(grids.error())));
    return doc::StyleKind{doc::StyleKind::Grid{std::move(*grids)}};
  }
  if (kind == "effect") {
    auto effects = effects_arg_from_value(value);
    if (!effects) return std::unexpected(invalid_with(command, std::move(effects.error())));
    return doc::StyleKind{doc::StyleKind::Effect{std::move(*effects)}};
  }
  // style.update can't get here, since it passes a word from style_kind_name and all four are
  // handled above. Only the type given to style.create can be unknown.
  return std::unexpected(invalid(command, "type: paint|text|effect|grid"));
}

// The link a style of that type governs.
std::string_view slot_for_type(std::string_view type) {
  // The fallback covers "fill", "paint" and "color". An unknown type would also land there, but
  // style_create has refused it by the time it asks for the slot, because no value could be read
  // for it.
  if (type == "text") return "textStyle";
  if (type == "grid") return "gridStyle";
  if (type == "stroke") return "strokeStyle";
  if (type == "effect") return "effectStyle";
  return "fillStyle";
}

// The style in force at character `at`: the run that holds it, else the
// base style.
doc::TextStyle text_style_at(const doc::TextData& text, std::uint64_t at) {
  // Runs are half open: a run from 3 to 7 holds character 3 but not 7. A position outside the runs
  // takes the base style.
  for (const doc::StyleRun& run : text.runs)
    if (run.start <= at && at < run.end) return doc::text_style_of(run.style);
  return doc::text_style_of(text.style);
}

// The layer and the characters a text-style command works on; none for the
// whole layer.
struct TextTarget {
  NodeId layer = 0;
  // Unset is not the same as a range over all characters. Whole layers go through
  // apply_style_to_node and its "textStyle" slot, ranges through the functions that work on runs.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
};

// The arguments must be an object, which the caller checks. A position that is missing, not a
// number or not finite counts as not given.
std::optional<std::uint64_t> char_position(const Value& args, std::string_view name) {
  const Value* v = args.find(name);
  if (!v) return std::nullopt;
  const std::optional<double> n = value_as_number(*v);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  // Clamped before the cast so that the value fits: -3 gives 0 and 4.8 gives 4. The upper bound
  // keeps huge numbers inside the integer's range.
  return static_cast<std::uint64_t>(std::trunc(std::clamp(*n, 0.0, 1e12)));
}

// "start" and "end" name the characters of every target; without them,
// the selected characters of the text being edited when it is the one
// target; otherwise whole layers.
std::expected<std::vector<TextTarget>, CommandError> text_style_targets(std::string_view command, const Engine& engine,
                                                                        const Value& args) {
  // The order of the three cases matters: explicit positions win over the characters selected in
  // the editor, and those win over whole layers. style.apply and style.detach share this choice,
  // so both act on the same characters for the same arguments.
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  if (args.is_object()) {
    start = char_position(args, "start");
    end = char_position(args, "end");
  }
  std::vector<TextTarget> out;
  // One bound is enough. Only start 5 means from 5 to the end of the text, only end 3 means 0 to
  // 3. The same range is given to each target, however long its text is.
  if (start || end) {
    auto ids = target_ids(command, engine, args);
    if (!ids) return std::unexpected(ids.error());
    const std::pair<std::uint64_t, std::uint64_t> range{start.value_or(0),
                                                        end.value_or(std::numeric_limits<std::uint64_t>::max())};
    for (NodeId id : *ids) out.push_back({id, range});
    return out;
  }
  const std::vector<NodeId> layers = arg_ids(engine, args);
  const std::optional<EditedText> edit = text_edit_session(engine);
  // A bare caret, where start equals end, selects nothing and so falls through to the whole layer.
  // With several targets, or one that is not being edited, the selection in the editor is ignored
  // too.
  if (edit && edit->start < edit->end && layers.size() == 1 && layers.front() == edit->node) {
    out.push_back({edit->node, std::pair{edit->start, edit->end}});
    return out;
  }
  auto ids = target_ids(command, engine, args);
  if (!ids) return std::unexpected(ids.error());
  for (NodeId id : *ids) out.push_back({id, std::nullopt});
  return out;
}

}  // namespace

// The words stand in the order of the variant's alternatives, because index() picks them. A new or
// reordered alternative needs the same change here, or styles are misnamed or the read runs past
// the array. The words also serve as input to style_value_from_argument and style_value_from_node.
std::string_view style_kind_name(const doc::StyleKind& kind) {
  constexpr std::string_view kNames[] = {"paint", "text", "effect", "grid"};
  return kNames[kind.value.index()];
}

// The value comes from the "value" argument, else from the characters selected in a text being
// edited, else from a layer. In the last two cases the source is linked to the new style
// afterwards; a style made from an argument is linked to nothing.
CommandResult style_create(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.create";
  auto type_arg = arg_str_required(kCommand, args, "type");
  if (!type_arg) return std::unexpected(type_arg.error());
  // Lower case here lets "Paint" and "paint" match in the helpers below, which compare exactly.
  const std::string type = ascii_lower(std::move(*type_arg));
  auto name_arg = arg_str_required(kCommand, args, "name");
  if (!name_arg) return std::unexpected(name_arg.error());
  std::optional<std::string> name = normalize_name_path(*name_arg);
  if (!name) return std::unexpected(invalid(kCommand, "name can't be empty"));

  // An explicit layer wins; otherwise the first selected one is the source. With a "value"
  // argument this source goes unused.
  std::optional<NodeId> source = arg_node_id(args, "from");
  if (!source) {
    const std::vector<NodeId> selection = current_selection(engine);
    if (!selection.empty()) source = selection.front();
  }
  const Value* value_arg = arg_value(args, "value");
  std::optional<EditedText> selected;
  if (type == "text" && !value_arg) {
    const std::optional<EditedText> edit = text_edit_session(engine);
    // Selected characters count only if no other layer is the source. Editing layer 7 with "from"
    // set to 3 takes the base style of layer 3, and the selection stays as it is.
    if (edit && edit->start < edit->end && (!source || *source == edit->node)) {
      selected = edit;
      source = edit->node;
    }
  }

  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;

  // Whatever the source, the value is complete before the style is added, so an unreadable value
  // or an unsuitable layer leaves the list of styles unchanged.
  doc::StyleKind value;
  bool from_layer = false;
  if (value_arg) {
    auto read = style_value_from_argument(kCommand, type, *value_arg);
    if (!read) return std::unexpected(read.error());
    value = std::move(*read);
  } else if (selected) {
    const doc::Node* n = document.node(selected->node);
    const auto* text = n ? n->as<doc::NodeKind::Text>() : nullptr;
    if (!text) return std::unexpected(invalid(kCommand, "not a text layer"));
    // The first selected character decides. With characters 2 to 8 selected over runs 0 to 4 and 4
    // to 8, the style is that of the first run, and the link below then gives it to characters 4
    // to 8 as well.
    value = doc::StyleKind{doc::StyleKind::Text{text_style_at(*text, selected->start)}};
  } else {
    const doc::Node* n = source ? document.node(*source) : nullptr;
    if (!n) return std::unexpected(invalid(kCommand, "pass `value` or select a layer to take it from"));
    std::optional<doc::StyleKind> taken = style_value_from_node(type, *n);
    if (!taken) return std::unexpected(invalid(kCommand, "that layer has no such property"));
    value = std::move(*taken);
    // Tells the steps below that this layer's bindings should move to the style and that the layer
    // itself is to be linked.
    from_layer = true;
  }

  doc::Style style;
  style.id = doc::new_style_id(document);
  style.name = std::move(*name);
  style.description = arg_str(args, "description").value_or("");
  style.kind = std::move(value);
  const std::string_view slot = slot_for_type(type);
  // The layer's own bindings of what the style now holds move to the
  // style: the link below drops them from the layer.
  if (from_layer) style.bound = style_bindings_from_layer(*document.node(*source), slot, style);
  // The id and the value are copied because `style` is moved into the list next, while the linking
  // and the result still need them.
  const std::string id = style.id;
  const doc::StyleKind stored = style.kind;
  // The style joins the document before any layer is linked, since apply_style_to_node gets only
  // its id.
  document.styles.mut().push_back(std::move(style));

  // Only the selected characters get the link, not the layer's base style. `selected` is set for
  // type "text" alone, so the stored value is sure to hold a text style.
  if (selected) {
    auto n = document.node_mut(selected->node);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    if (auto* text = (*n)->as<doc::NodeKind::Text>())
      doc::apply_style_to_range(*text, selected->start, selected->end, std::get<doc::StyleKind::Text>(stored.value).style,
                                id);
  } else if (from_layer) {
    if (auto linked = apply_style_to_node(document, *source, slot, id); !linked) return std::unexpected(linked.error());
  }
  return Value(Object{{"id", Value(id)}});
}

// The style's own kind, not an argument, decides the path: text styles can go on characters, the
// others only on whole layers. Library copies are accepted here, as applying a style does not
// change it.
CommandResult style_apply(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.apply";
  auto style_arg = arg_str_required(kCommand, args, "style");
  if (!style_arg) return std::unexpected(style_arg.error());
  // The document is opened for reading first. Changing access is asked for only once the style and
  // the targets are known to be usable.
  auto current = active_doc(engine);
  if (!current) return std::unexpected(current.error());
  const doc::Style* found = doc::style_by_name((*current)->styles, *style_arg);
  if (!found)
    return std::unexpected(
        invalid_with(kCommand, fmt::format("no style `{}`", base::quote_input(*style_arg))));
  // The id and the value are copies, so they don't depend on `found` staying valid once the
  // document is opened for change.
  const std::string id = found->id;
  const doc::StyleKind value = found->kind;

  if (const auto* text_value = std::get_if<doc::StyleKind::Text>(&value.value)) {
    auto targets = text_style_targets(kCommand, engine, args);
    if (!targets) return std::unexpected(targets.error());
    // Other layers in a mixed selection are dropped without an error: a rectangle and a text layer
    // selected together style the text alone. The command fails only if no text layer is left.
    std::erase_if(*targets, [&](const TextTarget& t) {
      const doc::Node* n = (*current)->node(t.layer);
      return !n || !n->is(doc::NodeType::Text);
    });
    if (targets->empty()) return std::unexpected(invalid(kCommand, "a text style goes on text layers"));
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(d.error());
    for (const TextTarget& t : *targets) {
      // A whole layer takes the link through its slot; with a range, only the characters from
      // first to second do.
      if (!t.range) {
        if (auto linked = apply_style_to_node(**d, t.layer, "textStyle", id); !linked)
          return std::unexpected(linked.error());
        continue;
      }
      auto n = (*d)->node_mut(t.layer);
      if (!n) return std::unexpected(doc::command_error_from(n.error()));
      if (auto* text = (*n)->as<doc::NodeKind::Text>())
        doc::apply_style_to_range(*text, t.range->first, t.range->second, text_value->style, id);
    }
    return ok_result();
  }

  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  // For a paint style, only a "target" of exactly "stroke" changes the slot; another word or none
  // means the fill. Effect and grid styles ignore the argument.
  std::string_view slot = "fillStyle";
  if (std::holds_alternative<doc::StyleKind::Paint>(value.value)) {
    if (arg_str(args, "target") == "stroke") slot = "strokeStyle";
  } else if (std::holds_alternative<doc::StyleKind::Effect>(value.value)) {
    slot = "effectStyle";
  } else {
    // Text styles have returned above, so what remains here is a grid style.
    slot = "gridStyle";
  }
  for (NodeId layer : *targets)
    if (auto linked = apply_style_to_node(**d, layer, slot, id); !linked) return std::unexpected(linked.error());
  return ok_result();
}

// Text has a path of its own because it can be unlinked for some characters only. The other kinds
// have one link for each layer and reset it directly.
CommandResult style_detach(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.detach";
  auto which = arg_str_required(kCommand, args, "which");
  if (!which) return std::unexpected(which.error());
  if (*which == "text") {
    auto targets = text_style_targets(kCommand, engine, args);
    if (!targets) return std::unexpected(targets.error());
    for (const TextTarget& t : *targets) {
      auto d = active_doc_mut(engine);
      if (!d) return std::unexpected(d.error());
      if (!t.range) {
        // No id in place of a style's id asks for the link to be removed.
        if (auto unlinked = apply_style_to_node(**d, t.layer, "textStyle", std::nullopt); !unlinked)
          return std::unexpected(unlinked.error());
        continue;
      }
      auto n = (*d)->node_mut(t.layer);
      if (!n) return std::unexpected(CommandError::no_such_node(t.layer));
      // Unlike style.apply, the targets are not filtered by type beforehand, so a layer that isn't
      // text is passed over here when a range is given.
      if (auto* text = (*n)->as<doc::NodeKind::Text>())
        doc::remove_style_from_range(*text, t.range->first, t.range->second);
    }
    return ok_result();
  }
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  for (NodeId layer : *targets) {
    auto d = active_doc_mut(engine);
    if (!d) return std::unexpected(d.error());
    auto n = (*d)->node_mut(layer);
    if (!n) return std::unexpected(CommandError::no_such_node(layer));
    // Resetting a link that is not set is harmless, so a selection may mix linked and unlinked
    // layers.
    doc::StyleRefs& refs = (*n)->rare_mut().styles;
    // Only the link goes: the layer keeps what the style gave it.
    if (*which == "stroke") {
      refs.stroke.reset();
    } else if (*which == "effect") {
      refs.effect.reset();
    } else if (*which == "fill") {
      refs.fill.reset();
    } else if (*which == "grid") {
      refs.grid.reset();
    } else {
      return std::unexpected(invalid(kCommand, "which: fill|stroke|effect|grid|text"));
    }
  }
  return ok_result();
}

// Works in two phases: the new value and name are read and checked against the current style, then
// written together. A bad value or an empty name therefore leaves the style wholly unchanged.
CommandResult style_update(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.update";
  auto style_arg = arg_str_required(kCommand, args, "style");
  if (!style_arg) return std::unexpected(style_arg.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  auto at = style_to_edit(document, kCommand, *style_arg);
  if (!at) return std::unexpected(at.error());
  // For reading only, until the list is opened for change below; from there on `edited` is the
  // style to use.
  const doc::Style& style = document.styles[*at];

  // The kind of a style never changes.
  std::optional<doc::StyleKind> value;
  // The argument is read as the kind the style already has, so an effect style accepts only
  // effects. When "value" is given, "from" is not looked at.
  if (const Value* given = arg_value(args, "value")) {
    auto read = style_value_from_argument(kCommand, style_kind_name(style.kind), *given);
    if (!read) return std::unexpected(read.error());
    value = std::move(*read);
  } else if (const std::optional<NodeId> from = arg_node_id(args, "from")) {
    // If the layer is missing or can't supply this kind, for example a rectangle for a text style,
    // `value` stays unset and only the name and description are applied.
    const doc::Node* n = document.node(*from);
    if (n) value = style_value_from_node(style_kind_name(style.kind), *n);
  }
  std::optional<std::string> name;
  // A missing name keeps the old one, while a name that normalises to nothing is an error. A
  // description has no such check, so an empty one clears the text.
  if (const std::optional<std::string> given = arg_str(args, "name")) {
    name = normalize_name_path(*given);
    if (!name) return std::unexpected(invalid(kCommand, "name can't be empty"));
  }

  doc::Style& edited = document.styles.mut()[*at];
  if (name) edited.name = std::move(*name);
  if (std::optional<std::string> description = arg_str(args, "description")) edited.description = std::move(*description);
  if (value) {
    edited.kind = std::move(*value);
    // Must follow the new value: that value may have fewer entries than the old one, and a binding
    // to `fills/2/color` has nothing to point to in a list of one paint.
    prune_style_bindings(edited);
  }
  // A changed style alone leaves no layer changed, so its layers are
  // brought in line here for the commit to see.
  const std::string id = edited.id;
  // Limited to this style's id, so layers that use other styles are not the subject of the call.
  resolve_styles(document, id);
  return ok_result();
}

// Binds one field of the style to a variable, or unbinds it when no variable is given. The field
// is checked in both cases, so unbinding a field the style doesn't have is an error too.
CommandResult style_bind(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "style.bind";
  auto style_arg = arg_str_required(kCommand, args, "style");
  if (!style_arg) return std::unexpected(style_arg.error());
  auto field = arg_str_required(kCommand, args, "field");
  if (!field) return std::unexpected(field.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  auto at = style_to_edit(document, kCommand, *style_arg);
  if (!at) return std::unexpected(at.error());

  // Null from here on means unbind. A variable that is named but not found is refused, so a
  // mistyped one can't remove a binding by accident.
  const doc::Variable* variable = nullptr;
  if (const std::optional<std::string> variable_arg = arg_str(args, "variable")) {
    variable = doc::variable_by_id(document.variables, *variable_arg);
    if (!variable) return std::unexpected(invalid(kCommand, "no such variable"));
  }
  // The type depends on the style as well as the field: `fontSize` belongs to a text style, and an
  // index such as the one in `effects/1/radius` needs a list that has it.
  const std::optional<doc::VariableType> field_type = style_field_type(document.styles[*at], *field);
  if (!field_type)
    return std::unexpected(invalid_with(
        kCommand, fmt::format("the style has no field `{}` to bind", base::quote_input(*field))));
  // Bindings are stored under the canonical form, not the text given, so that binding, rebinding
  // and unbinding a field meet on the same entry.
  const std::string key = canonical_binding_key(*field);
  doc::Style& style = document.styles.mut()[*at];
  if (!variable) {
    // Erasing a key that isn't there does nothing, so unbinding an unbound field succeeds.
    style.bound.erase(key);
  } else {
    // Checked before the map is touched, so a refused variable leaves the former binding in place.
    // A string variable, for example, can't drive `fontSize`, which takes a number.
    if (variable->resolved_type != *field_type) {
      return std::unexpected(invalid_with(
          kCommand,
          fmt::format("`{}` takes a {} variable, not a {} one", base::quote_input(*field),
                      variable_type_word(*field_type), variable_type_word(variable->resolved_type))));
    }
    // Replaces an earlier binding of the field, so each key has at most one variable.
    style.bound.insert_or_assign(key, variable->id);
  }
  const std::string id = style.id;
  // The order matters: the variables are first resolved into the styles, and then the layers using
  // this style are brought in line with it. The other way round, layers would be handed the value
  // from before the binding.
  resolve_style_variables(document);
  resolve_styles(document, id);
  return ok_result();
}

}  // namespace sketvane::engine::styles_cmd

namespace sketvane::engine {

// The style and variable list, in the order menus and listings show it.
void register_style_commands(CommandRegistry& r) {
  using namespace styles_cmd;
  // No `edits_document` here, as the handler only reads the active tab's document.
  r.add({.id = "paint.documentColors",
         .label = "Document colours",
         .params_help = "{page?, limit? (default 21)} → solid colours used on the page, most used first",
         .handler = paint_document_colors});
  // The words listed for the type are the main ones; the handler also takes "fill", "color" and,
  // with a layer as source, "stroke".
  r.add({.id = "style.create",
         .label = "Create style",
         .params_help =
             "{type: paint|text|effect|grid, name, from? (node id; default first selected), "
             "description?, value? (paints/effects/grids/text style JSON)}",
         .handler = style_create,
         .edits_document = true});
  r.add({.id = "style.apply",
         .label = "Apply style",
         .params_help =
             "{ids?, style (id or name), target? (fill|stroke; paint styles), start?, end? (text "
             "styles: these chars; while editing text, the selected chars)}",
         .handler = style_apply,
         .edits_document = true});
  r.add({.id = "style.detach",
         .label = "Detach style",
         .params_help =
             "{ids?, which: fill|stroke|effect|grid|text, start?, end? (text: these chars; while "
             "editing text, the selected chars)}",
         .handler = style_detach,
         .edits_document = true});
  r.add({.id = "style.update",
         .label = "Edit style",
         .params_help = "{style, name?, description?, value?, from? (node id: redefine from it)}",
         .handler = style_update,
         .edits_document = true});
  // The field patterns in this text describe what style_field_type is asked to accept, so a change
  // to the bindable fields has to be made in both places.
  r.add({.id = "style.bind",
         .label = "Bind variable in style",
         .params_help =
             "{style, field, variable? (id or name; none: unbind)}  bind a variable to a field of the "
             "style's value: a paint style's `fills/<i>/color` (or `fill`: its first paint) and "
             "`fills/<i>/stops/<j>/color`, an effect style's "
             "`effects/<i>/<color|radius|spread|offsetX|offsetY|startRadius>`, a grid style's "
             "`layoutGrids/<i>/<size|count|gutter|offset>`, a text style's "
             "`fontSize|lineHeight|letterSpacing` (numbers, px) and `fontFamily|fontStyle` (strings). "
             "Every layer using the style shows the field resolved in its own modes; the style keeps "
             "it resolved in the default modes",
         .handler = style_bind,
         .edits_document = true});
  r.add({.id = "style.duplicate",
         .label = "Duplicate style",
         .params_help = "{style} → {id} (right below it, named \"<name> copy\")",
         .handler = style_duplicate,
         .edits_document = true});
  r.add({.id = "style.move",
         .label = "Move styles",
         .params_help = "{styles [ids], before? (style id; default: the end), folder? (\"Brand/Blog\"; \"\" = no "
                        "folder: the styles are renamed into it)}",
         .handler = style_move,
         .edits_document = true});
  r.add({.id = "style.renameFolder",
         .label = "Rename style folder",
         .params_help = "{folder (\"Brand/Blog\"), name (\"Brand/News\")} (renames the styles in it)",
         .handler = style_rename_folder,
         .edits_document = true});
  r.add({.id = "style.delete",
         .label = "Delete style",
         .params_help = "{style}",
         .handler = style_delete,
         .edits_document = true});
  // Reads through active_doc, not active_doc_mut, so it too leaves `edits_document` at its
  // default.
  r.add({.id = "style.list", .label = "List styles", .params_help = "{type?}", .handler = style_list});
  // From here on the handlers are the variable commands, found by the using directive above. They
  // follow the style commands because the order of these calls is the order of the listing.
  r.add({.id = "variable.createCollection",
         .label = "Create variable collection",
         .params_help = "{name, modes? [names]}",
         .handler = variable_create_collection,
         .edits_document = true});
  r.add({.id = "variable.addMode",
         .label = "Add mode",
         .params_help = "{collection, name, from? (mode id or name to duplicate; default: the default mode)}",
         .handler = variable_add_mode,
         .edits_document = true});
  r.add({.id = "variable.create",
         .label = "Create variable",
         .params_help =
             "{collection, name, type: color|number|string|boolean, value (default mode) | values "
             "{modeName: value}}",
         .handler = variable_create,
         .edits_document = true});
  r.add({.id = "variable.set",
         .label = "Set variable value",
         .params_help =
             "{variable, mode? (name or id; default first), value | {alias: variable} (same type, no "
             "loops)}",
         .handler = variable_set,
         .edits_document = true});
  r.add({.id = "variable.delete",
         .label = "Delete variable",
         .params_help = "{variable} (bound layers keep their values; variables aliasing it take its values)",
         .handler = variable_delete,
         .edits_document = true});
  r.add({.id = "variable.bind",
         .label = "Bind variable",
         .params_help =
             "{ids?, field (fill|stroke (first "
             "paint)|fills/<i>/color|strokes/<i>/color|fills/<i>/stops/<j>/color (gradient "
             "stops)|effects/<i>/<offsetX|offsetY|radius|startRadius|spread|color>|layoutGrids/<i>/<size|count|gutter|offset>|componentProperties/<name> "
             "(instances: boolean/text properties; variant properties take string variables naming a "
             "value)|width|height|opacity "
             "(percent)|cornerRadius|gap|paddingHorizontal|characters|visible|fontSize…; list indices "
             "bottom first), variable (null unbinds)}",
         .handler = variable_bind,
         .edits_document = true});
  r.add({.id = "variable.setMode",
         .label = "Set variable mode",
         .params_help = "{ids? (frames/page), collection, mode (id or name; null: Auto, inherited from the parent)}",
         .handler = variable_set_mode,
         .edits_document = true});
  r.add({.id = "variable.list",
         .label = "List variables",
         .params_help = "{}",
         .handler = variable_list});
}

}  // namespace sketvane::engine
