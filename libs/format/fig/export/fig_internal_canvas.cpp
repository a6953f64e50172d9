/*
 * Writes a hidden, internal-only canvas and, under it, one record for each style, variable
 * collection and variable that already has a number in the export state. The entry function at the
 * end adds the canvas, then walks styles, collections and variables in that order, passing one
 * shared header object along so that sort positions run on across the three groups. The id maps in
 * the state must be filled beforehand, as this code only looks numbers up and never assigns them.
 * Finished records go out through fig_add_record, and what cannot be carried over is reported
 * through note_loss.
 */
#include "format/fig/export/fig_internal_canvas.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"

#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"
#include "format/fig/export/fig_bindings.hpp"
#include "format/fig/export/fig_effects.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/export/fig_paint.hpp"
#include "format/fig/export/fig_text.hpp"

namespace sketvane::format {

namespace {

// The six leading fields of a record under the internal canvas; `position`
// counts the records written there, from 1.
struct Header {
  // Held by reference, so the parent GUID is taken from the state's current internal_canvas_id at
  // each call.
  FigExportState& state;
  // Raised before use, so the first record gets position 1. It moves only when a header is built:
  // an entry skipped by the callers leaves no gap.
  std::uint64_t position = 0;

  // Gives the start of a record's field list, to which the caller appends its own fields before
  // adding the record. Each call uses up a position, so call it once per record that is really
  // written.
  FigObject operator()(std::string_view type, std::uint32_t local_id, std::string_view name) {
    const std::string at = fig_position_string(++position);
    FigObject fields;
    fields.push_back({"guid", fig_guid({1, local_id})});
    fields.push_back({"phase", FigValue::enumeration("CREATED")});
    FigValue parent = FigValue::object();
    parent.add("guid", fig_guid({1, state.internal_canvas_id}));
    parent.add("position", FigValue::text(at));
    fields.push_back({"parentIndex", std::move(parent)});
    fields.push_back({"type", FigValue::enumeration(type)});
    fields.push_back({"name", fig_str(name)});
    fields.push_back({"sortPosition", FigValue::text(at)});
    return fields;
  }
};

// Adds the parent of all records built with Header. Its own parent is GUID 0:0, and it does not go
// through Header, so it takes no position from that count.
void canvas_record(FigExportState& state) {
  FigObject fields;
  fields.push_back({"guid", fig_guid({1, state.internal_canvas_id})});
  fields.push_back({"phase", FigValue::enumeration("CREATED")});
  FigValue parent = FigValue::object();
  parent.add("guid", fig_guid({0, 0}));
  // The page count serves as the canvas's index: with three pages it gets the string for 3, one
  // past the last zero-based page index.
  parent.add("position", FigValue::text(fig_position_string(state.document.pages.size())));
  fields.push_back({"parentIndex", std::move(parent)});
  fields.push_back({"type", FigValue::enumeration("CANVAS")});
  fields.push_back({"name", FigValue::text("Internal Only Canvas")});
  // The default visible entry is changed in place instead of a second one being appended, so the
  // record does not carry the field twice with different values. The other defaults pass through
  // as they are.
  for (FigEntry& e : canvas_default_fields()) {
    if (e.name == "visible") e.value = FigValue::boolean(false);
    fields.push_back(std::move(e));
  }
  fields.push_back({"internalOnly", FigValue::boolean(true)});
  fig_add_record(state, FigValue::object(std::move(fields)));
}

// Builds a style as a layer-like record: header, fixed 100 by 100 box, variable bindings, then the
// fields of its own kind. The bindings must be worked out before the last step, which reads the
// paint, effect and grid parts of that result.
void style_record(FigExportState& state, Header& header, const doc::Style& style, std::uint32_t local_id) {
  struct Kind {
    std::string_view type, style_type;
  };
  // The first name is the layer type that holds the style, the second the style type. A grid
  // style, for example, becomes a FRAME with styleType GRID, while paint and effect styles share
  // ROUNDED_RECTANGLE.
  const Kind kind = std::visit(base::Overloaded{
                                   [](const doc::StyleKind::Paint&) { return Kind{"ROUNDED_RECTANGLE", "FILL"}; },
                                   [](const doc::StyleKind::Text&) { return Kind{"TEXT", "TEXT"}; },
                                   [](const doc::StyleKind::Effect&) { return Kind{"ROUNDED_RECTANGLE", "EFFECT"}; },
                                   [](const doc::StyleKind::Grid&) { return Kind{"FRAME", "GRID"}; },
                               },
                               style.kind.value);
  FigObject fields = header(kind.type, local_id, style.name);
  fields.push_back({"styleType", FigValue::enumeration(kind.style_type)});
  fields.push_back({"visible", FigValue::boolean(true)});
  fields.push_back({"opacity", FigValue::number(1.0)});
  fields.push_back({"size", fig_vector(100, 100)});
  fields.push_back({"transform", fig_matrix(geom::Transform::identity())});
  fields.push_back({"strokeWeight", FigValue::number(0.0)});
  fields.push_back({"strokeAlign", FigValue::enumeration("INSIDE")});
  fields.push_back({"strokeJoin", FigValue::enumeration("MITER")});
  if (!style.description.empty()) fields.push_back({"description", fig_str(style.description)});

  // The binding writer reads a layer: a stand-in that carries the style's
  // bindings (a text "Ag" in the style for a text style).
  const auto* text_style = std::get_if<doc::StyleKind::Text>(&style.kind.value);
  // Declared outside the branch because the visit below reads it for every style; without bindings
  // it just stays empty.
  FigBindings bound;
  if (!style.bound.empty()) {
    doc::NodeKind proxy_kind = doc::NodeKind::of_type(doc::NodeType::Rectangle);
    if (text_style) {
      doc::kinds::Text text;
      text.characters = "Ag";
      text.style = text_style->style;
      proxy_kind = doc::NodeKind{std::move(text)};
    }
    // Made with the same 100 by 100 size as the record. The node is local to this branch and is
    // never added to the document.
    doc::Node proxy = doc::Node::make(0, std::move(proxy_kind), style.name, 100, 100);
    proxy.rare_mut().bound = style.bound;
    bound = fig_variable_bindings(state, proxy);
    // Only the entries are moved out here; the paints, effects and grids in the same result are
    // still needed below. With no entries the map field is left out altogether.
    if (!bound.entries.empty()) {
      FigValue map = FigValue::object();
      map.add("entries", FigValue::array(std::move(bound.entries)));
      fields.push_back({"variableConsumptionMap", std::move(map)});
    }
  }
  std::visit(base::Overloaded{
                 [&](const doc::StyleKind::Paint& p) {
                   fields.push_back({"fillPaints", fig_paint_list(state, p.paints, FigPaintList::Fill, bound.paints)});
                   note_unwritten_paint_bindings(state, p.paints, {}, bound.paints);
                 },
                 [&](const doc::StyleKind::Text& t) {
                   // Stands in only when the text style has no fills set at all: one solid, opaque
                   // black paint. A list that is set but empty is kept empty. It is a named local
                   // because the reference on the next line may point to it.
                   const std::vector<doc::Paint> black{doc::Paint{doc::SolidPaint{{0, 0, 0, 1}}}};
                   const std::vector<doc::Paint>& fills = t.style.fills ? *t.style.fills : black;
                   fields.push_back({"fillPaints", fig_paint_list(state, fills, FigPaintList::Fill, bound.paints)});
                   note_unwritten_paint_bindings(state, fills, {}, bound.paints);
                   // The same sample text as in the binding step, now in the form fig_text_fields
                   // takes; that call appends the text fields straight to this record.
                   doc::TextData text;
                   text.characters = "Ag";
                   text.style = t.style;
                   fig_text_fields(state, text, fills, fields);
                 },
                 [&](const doc::StyleKind::Effect& e) {
                   fields.push_back({"fillPaints", FigValue::array()});
                   note_unwritten_paint_bindings(state, {}, {}, bound.paints);
                   FigArray effects;
                   for (std::size_t i = 0; i < e.effects.size(); ++i)
                     effects.push_back(fig_effect_message(state, e.effects[i], i, bound.effects));
                   fields.push_back({"effects", FigValue::array(std::move(effects))});
                 },
                 [&](const doc::StyleKind::Grid& g) {
                   fields.push_back({"fillPaints", FigValue::array()});
                   note_unwritten_paint_bindings(state, {}, {}, bound.paints);
                   FigArray grids;
                   for (std::size_t i = 0; i < g.grids.size(); ++i)
                     grids.push_back(fig_layout_grid(g.grids[i], i, bound.grids));
                   fields.push_back({"layoutGrids", FigValue::array(std::move(grids))});
                 },
             },
             style.kind.value);
  fig_add_record(state, FigValue::object(std::move(fields)));
}

// Drops each NUL and keeps the other bytes in order, so a, NUL, b comes out as ab. Used here for
// string variable values.
std::string without_nuls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\0') out.push_back(c);
  return out;
}

// The VariableData of one mode's value; none for an alias to a variable
// without a record.
std::optional<FigValue> variable_data(FigExportState& state, const doc::VariableValue& value,
                                      std::string_view resolved) {
  // Filled with exactly one entry, whose name depends on the kind of value.
  FigValue any = FigValue::object();
  std::string_view data_type;
  // False only for an alias that cannot be resolved; data_type is then still empty, and the
  // function returns before using it.
  bool written = std::visit(
      base::Overloaded{
          [&](const doc::VariableValue::Color& c) {
            any.add("colorValue", fig_color(c.value));
            data_type = "COLOR";
            return true;
          },
          [&](const doc::VariableValue::Number& n) {
            any.add("floatValue", FigValue::number(n.value));
            data_type = "FLOAT";
            return true;
          },
          [&](const doc::VariableValue::String& s) {
            any.add("textValue", FigValue::text(without_nuls(s.value)));
            data_type = "STRING";
            return true;
          },
          [&](const doc::VariableValue::Boolean& b) {
            any.add("boolValue", FigValue::boolean(b.value));
            data_type = "BOOLEAN";
            return true;
          },
          [&](const doc::VariableValue::Alias& a) {
            const doc::Variable* target = doc::variable_by_id(state.document.variables, a.id);
            // Two lookups must succeed: the id has to name a variable in the document, and that
            // variable must have a number in the state. Failing either gives the end iterator,
            // hence a note and no value.
            const auto local = target ? state.variable_ids.find(target->id) : state.variable_ids.end();
            if (local == state.variable_ids.end()) {
              note_loss(state, kFigMissingAliasNote);
              return false;
            }
            FigValue alias = FigValue::object();
            alias.add("guid", fig_guid({1, local->second}));
            any.add("alias", std::move(alias));
            data_type = "ALIAS";
            return true;
          },
      },
      value.value);
  if (!written) return std::nullopt;
  FigValue data = FigValue::object();
  data.add("value", std::move(any));
  data.add("dataType", FigValue::enumeration(data_type));
  // Kept apart from dataType because they differ for aliases: dataType is then ALIAS, while this
  // still names the type of the variable that holds the alias.
  data.add("resolvedDataType", FigValue::enumeration(resolved));
  return data;
}

// Writes a variable with its values for the modes of the given collection. The caller has already
// checked that the set and variable have numbers; set_id must belong to the same collection, since
// the mode numbers are looked up by its id.
void variable_record(FigExportState& state, Header& header, const doc::Variable& variable,
                     const doc::Collection& collection, std::uint32_t set_id, std::uint32_t local_id) {
  FigObject fields = header("VARIABLE", local_id, variable.name);
  FigValue set = FigValue::object();
  set.add("guid", fig_guid({1, set_id}));
  fields.push_back({"variableSetID", std::move(set)});
  const std::string_view resolved = fig_resolved_type_name(variable.resolved_type);
  fields.push_back({"variableResolvedType", FigValue::enumeration(resolved)});
  FigArray entries;
  // Walks the collection's modes, not the variable's values, so entries follow mode order and a
  // value stored for a mode the collection lacks is not written.
  for (const doc::Mode& mode : collection.modes) {
    const auto value = variable.values.find(mode.id);
    // Keyed by collection and mode together, so equal mode ids in two collections stay distinct.
    const auto mode_id = state.mode_ids.find({collection.id, mode.id});
    if (value == variable.values.end() || mode_id == state.mode_ids.end()) continue;
    std::optional<FigValue> data = variable_data(state, value->second, resolved);
    if (!data) continue;
    FigValue entry = FigValue::object();
    entry.add("modeID", fig_guid({2, mode_id->second}));
    entry.add("variableData", std::move(*data));
    entries.push_back(std::move(entry));
  }
  FigValue values = FigValue::object();
  values.add("entries", FigValue::array(std::move(entries)));
  fields.push_back({"variableDataValues", std::move(values)});
  if (!variable.description.empty()) fields.push_back({"description", fig_str(variable.description)});
  // No scope list means no field, whereas a list that is present but empty is written as an empty
  // array. A scope without a known name is dropped with a note and the others are kept.
  if (variable.scopes) {
    FigArray scopes;
    for (const std::string& scope : *variable.scopes) {
      if (const auto name = fig_variable_scope_name(scope)) scopes.push_back(FigValue::enumeration(*name));
      else note_loss(state, kFigUnknownScopeNote);
    }
    fields.push_back({"variableScopes", FigValue::array(std::move(scopes))});
  }
  // These properties cost only a note; the variable itself is still written.
  if (variable.hidden_from_publishing || !variable.code_syntax.empty() || variable.extends)
    note_loss(state, kFigPublishingNote);
  fig_add_record(state, FigValue::object(std::move(fields)));
}

}  // namespace

// Matches the whole name, case included, and gives nothing for an unknown one. STROKE_COLOR,
// written as STROKE, is the only scope whose name changes. The returned view points to a literal,
// so it stays valid after the call.
std::optional<std::string_view> fig_variable_scope_name(std::string_view scope) {
  static constexpr std::pair<std::string_view, std::string_view> kScopes[] = {
      {"ALL_SCOPES", "ALL_SCOPES"},
      {"TEXT_CONTENT", "TEXT_CONTENT"},
      {"CORNER_RADIUS", "CORNER_RADIUS"},
      {"WIDTH_HEIGHT", "WIDTH_HEIGHT"},
      {"GAP", "GAP"},
      {"ALL_FILLS", "ALL_FILLS"},
      {"FRAME_FILL", "FRAME_FILL"},
      {"SHAPE_FILL", "SHAPE_FILL"},
      {"TEXT_FILL", "TEXT_FILL"},
      {"STROKE_COLOR", "STROKE"},
      {"STROKE_FLOAT", "STROKE_FLOAT"},
      {"EFFECT_FLOAT", "EFFECT_FLOAT"},
      {"EFFECT_COLOR", "EFFECT_COLOR"},
      {"OPACITY", "OPACITY"},
      {"FONT_FAMILY", "FONT_FAMILY"},
      {"FONT_STYLE", "FONT_STYLE"},
      {"FONT_SIZE", "FONT_SIZE"},
      {"LINE_HEIGHT", "LINE_HEIGHT"},
      {"LETTER_SPACING", "LETTER_SPACING"},
      {"PARAGRAPH_SPACING", "PARAGRAPH_SPACING"},
      {"PARAGRAPH_INDENT", "PARAGRAPH_INDENT"},
  };
  for (const auto& [from, to] : kScopes)
    if (from == scope) return to;
  return std::nullopt;
}

FigArray fig_variable_set_modes(const FigExportState& state, const doc::Collection& collection) {
  FigArray out;
  for (std::size_t m = 0; m < collection.modes.size(); ++m) {
    const doc::Mode& mode = collection.modes[m];
    const auto local = state.mode_ids.find({collection.id, mode.id});
    // A mode without a number is passed over silently; the state is const here, so no note can be
    // made.
    if (local == state.mode_ids.end()) continue;
    FigValue entry = FigValue::object();
    entry.add("id", fig_guid({2, local->second}));
    entry.add("name", fig_str(mode.name));
    // Uses the index in the collection, not the count written: if the second of three modes is
    // skipped, the others keep the positions for 0 and 2, still in order.
    entry.add("sortPosition", FigValue::text(fig_position_string(m)));
    out.push_back(std::move(entry));
  }
  return out;
}

namespace {

// A reader names a collection, mode or variable whose name is blank (white
// space at most) itself, so such a name does not come back.
bool blank(std::string_view name) { return base::utf8::trim_white_space(name).empty(); }

}  // namespace

void fig_export_internal_canvas(FigExportState& state) {
  // Variables alone do not bring about a canvas, since each must name a collection's record as its
  // set.
  if (state.style_ids.empty() && state.collection_ids.empty()) return;
  const doc::Document& d = state.document;
  canvas_record(state);
  // One object for all three loops. With two styles and one collection written, the first variable
  // gets position 4.
  Header header{state};
  // A repeated id keeps the number of its first holder, which alone is
  // written: two records under one GUID would leave a reader to guess.
  std::set<std::string, std::less<>> written;
  for (const doc::Style& style : d.styles) {
    const auto id = state.style_ids.find(style.id);
    // The number is looked up before the id is inserted, so the set holds only ids whose records
    // are written.
    if (id == state.style_ids.end() || !written.insert(style.id).second) continue;
    style_record(state, header, style, id->second);
  }
  // Cleared between groups, because a style and a collection may share an id without being
  // duplicates of each other.
  written.clear();
  for (const doc::Collection& collection : d.variables.collections) {
    const auto id = state.collection_ids.find(collection.id);
    if (id == state.collection_ids.end() || !written.insert(collection.id).second) continue;
    FigObject fields = header("VARIABLE_SET", id->second, collection.name);
    fields.push_back({"variableSetModes", FigValue::array(fig_variable_set_modes(state, collection))});
    // One note covers the collection's name and all its mode names together, and the record is
    // written regardless.
    if (blank(collection.name) ||
        std::any_of(collection.modes.begin(), collection.modes.end(), [](const doc::Mode& m) { return blank(m.name); }))
      note_loss(state, kFigUnnamedVariablesNote);
    if (collection.extends) note_loss(state, kFigExtendedCollectionNote);
    fig_add_record(state, FigValue::object(std::move(fields)));
  }
  written.clear();
  // The first collection of each id, so that each of up to 100,000
  // variables finds its own without a walk over every collection.
  std::map<std::string_view, const doc::Collection*, std::less<>> first_collection;
  // emplace does not replace an existing key, so this picks the same collection the loop above
  // wrote for a repeated id. The keys are views into the document's strings, which must stay
  // unchanged while the map is in use.
  for (const doc::Collection& c : d.variables.collections) first_collection.emplace(c.id, &c);
  for (const doc::Variable& variable : d.variables.variables) {
    const auto set = state.collection_ids.find(variable.collection);
    const auto collection = first_collection.find(variable.collection);
    // Checked ahead of the variable's own number, so a variable with no usable collection is noted
    // even if it has no number itself.
    if (set == state.collection_ids.end() || collection == first_collection.end()) {
      note_loss(state, kFigOrphanVariableNote);
      continue;
    }
    const auto id = state.variable_ids.find(variable.id);
    if (id == state.variable_ids.end() || !written.insert(variable.id).second) continue;
    if (blank(variable.name)) note_loss(state, kFigUnnamedVariablesNote);
    variable_record(state, header, variable, *collection->second, set->second, id->second);
  }
}

}  // namespace sketvane::format
