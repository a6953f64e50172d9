// The code connect commands: a component (or set) linked to its code
// component per language, unlinked, and every link of the document written
// to or read from a code connection file. Every argument is read and every
// link validated before the document is taken for editing, so a refusal
// changes nothing.

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/files/save_file.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/support/text_args.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// The four ids are used twice: to register the commands and as the command name in their parameter
// errors, so a refusal carries the id the command is registered under.
constexpr std::string_view kSet = "codeConnect.set";
constexpr std::string_view kRemove = "codeConnect.remove";
constexpr std::string_view kExport = "codeConnect.export";
constexpr std::string_view kImport = "codeConnect.import";
// Shared by the refusals in code_connect_target: no owner for the layer, no component for the
// owner, and no parameters for the component all read the same to the user.
constexpr std::string_view kNotComponent = "not a component, set or instance";

// Absent or null: none; a text unchanged; anything else is refused.
std::expected<std::optional<std::string>, CommandError> json_str_field(std::string_view command,
                                                                       const json::Value& args, std::string_view key) {
  // The result has two layers: the outer one fails on a wrong type, the inner one is empty when
  // nothing was given. Callers therefore test `!x` first and `!*x` after it. An empty string
  // counts as given and comes back as "", not as none.
  const json::Value* v = args.find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (const auto text = v->if_string()) return std::string(*text);
  return std::unexpected(CommandError::invalid_params_with(command, fmt::format("{}: a string", key)));
}

// Reads `language` in three steps. A non-string such as 5 fails in json_str_field with "language:
// a string". A missing or null value becomes React. Any other text has to parse and also be a
// component language, because parse_code_language can succeed for a language that this command
// doesn't accept.
std::expected<CodeLanguage, CommandError> arg_code_language(std::string_view command, const json::Value& args) {
  auto text = json_str_field(command, args, "language");
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return CodeLanguage::React;
  const auto language = parse_code_language(**text);
  if (!language || !is_component_language(*language))
    return std::unexpected(CommandError::invalid_params(command, "language: react|leptos|swiftui|compose"));
  return *language;
}

// What a command acts on. `layer` is the id the caller gave or had selected, and `owner` is the
// node the links are stored on. The two can differ, so links are read and written through `owner`,
// while the snippet is built for `layer`.
struct Target {
  NodeId layer = 0;
  NodeId owner = 0;
  ComponentCodeModel model;
};

// Resolves the arguments in a chain: first id, then its owner, then the owner's component, then
// that component's parameters. A break anywhere in the chain is a refusal, so a returned Target
// always has a filled model. It also proves that a tab is active, which code_connect_set relies
// on.
std::expected<Target, CommandError> code_connect_target(std::string_view command, const Engine& engine,
                                                        const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(command, "select a component or instance"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  // Only the first id counts; with several layers selected the rest are ignored without an error.
  const NodeId layer = ids.front();
  const std::optional<NodeId> owner = code_connect_owner(document, layer);
  if (!owner) return std::unexpected(CommandError::invalid_params(command, kNotComponent));
  const std::optional<NodeId> component = component_of(document, *owner);
  std::optional<ComponentCodeModel> model;
  if (component) model = component_params(document, *component);
  if (!model) return std::unexpected(CommandError::invalid_params(command, kNotComponent));
  return Target{layer, *owner, std::move(*model)};
}

// An empty list becomes an empty array, not null, so `unknown` and `warnings` are arrays in every
// successful result.
json::Value texts(const std::vector<std::string>& items) {
  json::Array out;
  for (const std::string& s : items) out.push_back(json::Value(s));
  return json::Value(std::move(out));
}

// Builds a complete link before storing it: each text comes from the argument if given, else from
// the link already stored for this language, else from a default where there is one. Setting only
// `importPath` on an existing link thus keeps its name and template.
CommandResult code_connect_set(Engine& engine, const json::Value& args) {
  auto language = arg_code_language(kSet, args);
  if (!language) return std::unexpected(std::move(language.error()));
  auto target = code_connect_target(kSet, engine, args);
  if (!target) return std::unexpected(std::move(target.error()));
  auto name_arg = json_str_field(kSet, args, "name");
  if (!name_arg) return std::unexpected(std::move(name_arg.error()));
  auto template_arg = json_str_field(kSet, args, "template");
  if (!template_arg) return std::unexpected(std::move(template_arg.error()));
  auto import_arg = json_str_field(kSet, args, "importPath");
  if (!import_arg) return std::unexpected(std::move(import_arg.error()));

  // The tab can be dereferenced unchecked because code_connect_target has already refused when
  // there is none. This reference is for reading only and isn't used once active_doc_mut has been
  // called.
  const doc::Document& document = *engine.active_tab()->document;
  // With no link for this language yet, an empty CodeLink stands in, so below an empty field means
  // "nothing stored".
  const doc::CodeLink existing = code_link_for(document, target->owner, *language).value_or(doc::CodeLink{});
  doc::CodeLink link{.language = std::string(code_language_key(*language))};
  // The fallback is chosen first: a first link falls back to the model's name, a later one to the
  // stored name. This has to come before the template, since the default template is generated
  // from link.name.
  link.name = trimmed_text_or(*name_arg, existing.name.empty() ? target->model.name : existing.name);
  // A given template is taken exactly as written, without trimming, unlike the name and the import
  // path.
  if (*template_arg) {
    link.template_text = **template_arg;
  } else {
    // A stored template wins over a generated one, even when this call changes the name: renaming
    // from "Card" to "Tile" without passing `template` leaves the old template text as it was.
    link.template_text = existing.template_text.empty()
                             ? default_code_template(target->model.params, *language, link.name)
                             : existing.template_text;
  }
  link.import_path = trimmed_text_or(*import_arg, existing.import_path);
  // Two kinds of outcome: an error refuses the link, while a value lists placeholder names that
  // match no property. Those names don't block the link; they are reported as `unknown`.
  auto unknown = validate_code_link(target->model, link, *language);
  if (!unknown) return std::unexpected(code_connect_invalid(std::move(unknown.error())));
  // Built from the new link rather than the stored one, so it can be computed before the edit.
  // When there is no snippet, `code` is null in the result and the link is still stored.
  const std::optional<std::string> code = code_connect_snippet(document, target->layer, *language, link);

  auto editable = active_doc_mut(engine);
  if (!editable) return std::unexpected(std::move(editable.error()));
  if (auto stored = set_code_link(**editable, target->owner, link); !stored)
    return std::unexpected(std::move(stored.error()));
  return json::Value(json::Object{{"code", code ? json::Value(*code) : json::Value()},
                                  {"component", json::Value(static_cast<std::uint64_t>(target->owner))},
                                  {"language", json::Value(code_language_key(*language))},
                                  {"unknown", texts(*unknown)}});
}

CommandResult code_connect_remove(Engine& engine, const json::Value& args) {
  std::optional<CodeLanguage> language;
  // Absence has to be detected here, because arg_code_language turns a missing language into
  // React. Calling it unconditionally would remove just the React link where every language is
  // meant.
  if (const json::Value* given = args.find("language"); given && !given->is_null()) {
    auto read = arg_code_language(kRemove, args);
    if (!read) return std::unexpected(std::move(read.error()));
    language = *read;
  }
  auto target = code_connect_target(kRemove, engine, args);
  if (!target) return std::unexpected(std::move(target.error()));
  auto editable = active_doc_mut(engine);
  if (!editable) return std::unexpected(std::move(editable.error()));
  auto node = (*editable)->node_mut(target->owner);
  if (!node) return std::unexpected(doc::command_error_from(node.error()));
  auto& links = (*node)->rare_mut().code_links;
  const std::size_t before = links.size();
  // Links store their language as key text, so the comparison goes through code_language_key. With
  // links for react and compose, asking for compose leaves one and `removed` is 2 - 1 = 1; without
  // a language both go and it is 2.
  if (language) {
    std::erase_if(links, [&](const doc::CodeLink& l) { return l.language == code_language_key(*language); });
  } else {
    links.clear();
  }
  const std::size_t removed = before - links.size();
  if (removed == 0)
    return std::unexpected(CommandError::invalid_params(kRemove, "the component isn't connected to code"));
  return json::Value(json::Object{{"component", json::Value(static_cast<std::uint64_t>(target->owner))},
                                  {"removed", json::Value(static_cast<std::uint64_t>(removed))}});
}

// Only reads the document. Without `path` the text itself is returned; with it the text goes to
// the file and the result names the path instead.
CommandResult code_connect_export(Engine& engine, const json::Value& args) {
  auto path = json_str_field(kExport, args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  CodeConnectFileText file = code_connect_file_text(*tab->document);
  const json::Value count(static_cast<std::uint64_t>(file.links));
  if (!*path) return json::Value(json::Object{{"links", count}, {"text", json::Value(std::move(file.text))}});
  // Both spans are views into file.text, not copies, so `file` has to stay alive and unchanged
  // until the write returns.
  const auto bytes = std::as_bytes(std::span(file.text));
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (auto written = write_file_atomically(**path, data); !written) return std::unexpected(std::move(written.error()));
  return json::Value(json::Object{{"links", count}, {"path", json::Value(**path)}});
}

// Shared by the `json` text argument and the file reader, so malformed JSON gives the same kind of
// error from either source.
std::expected<json::Value, CommandError> parse_connect_text(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(code_connect_not_json(parsed.error()));
  return std::move(*parsed);
}

// The file at `path`, refused on its open descriptor when it is no regular
// file or holds more than the limit, so nothing past the limit is read.
std::expected<json::Value, CommandError> read_connect_file(const std::string& path) {
  auto bytes = base::read_bounded_file(path, {.limit = kCodeConnectFileLimit, .what = "a code connection file"});
  if (!bytes) {
    const base::BoundedReadError& e = bytes.error();
    // A folder is a system error too, but is reported with the "not a file of at most" message,
    // like the non-system refusals. Other system errors, such as a missing file, keep the reader's
    // own text.
    const bool folder = e.kind == base::BoundedReadError::Kind::System && e.system == EISDIR;
    if (e.kind == base::BoundedReadError::Kind::System && !folder) return std::unexpected(CommandError::failed(e.text));
    return std::unexpected(
        CommandError::failed(fmt::format("{}: not a file of at most {} bytes", path, kCodeConnectFileLimit)));
  }
  return parse_connect_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// `json` wins when both sources are given, and a null `json` counts as absent. `path` is still
// type-checked first, so a valid `json` next to a `path` of 5 is refused.
CommandResult code_connect_import(Engine& engine, const json::Value& args) {
  auto path = json_str_field(kImport, args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  json::Value file;
  if (const json::Value* given = args.find("json"); given && !given->is_null()) {
    if (const auto text = given->if_string()) {
      auto parsed = parse_connect_text(*text);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      file = std::move(*parsed);
    } else if (given->is_object()) {
      file = *given;
    } else {
      return std::unexpected(CommandError::invalid_params(kImport, "json: the connect JSON (an object or JSON text)"));
    }
  } else if (*path) {
    auto read = read_connect_file(**path);
    if (!read) return std::unexpected(std::move(read.error()));
    file = std::move(*read);
  } else {
    return std::unexpected(CommandError::invalid_params(kImport, "pass `json` or `path`"));
  }
  if (auto checked = check_code_connect_file(file); !checked) return std::unexpected(std::move(checked.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  CodeConnectMatch match = match_code_connect_file(*tab->document, file);
  // When nothing matched, the document isn't taken for editing at all; the command still succeeds
  // with `linked` 0 and the warnings.
  if (!match.links.empty()) {
    auto editable = active_doc_mut(engine);
    if (!editable) return std::unexpected(std::move(editable.error()));
    for (auto& [owner, link] : match.links)
      if (auto stored = set_code_link(**editable, owner, link); !stored)
        return std::unexpected(std::move(stored.error()));
  }
  // Counts the owner and link pairs stored, not the entries in the file: one entry whose name fits
  // two components adds 2.
  return json::Value(json::Object{{"linked", json::Value(static_cast<std::uint64_t>(match.links.size()))},
                                  {"warnings", texts(match.warnings)}});
}

}  // namespace

void register_code_connect_commands(CommandRegistry& r) {
  r.add({.id = kSet,
         .label = "Connect to code",
         .params_help =
             "{id? (component, set or instance; default the selection), language?: react|leptos|swiftui|compose "
             "(default react), importPath?, name? (default the generated name), template? (default a call passing "
             "every property)}  links the component (its set, for a variant) to its code component; fields left out "
             "keep their current value. Placeholders: {property} (its name or parameter name) and {property ? \"a\" "
             ": \"b\"}; other {…} stay as written  → {component, language, code (the snippet for the layer), unknown "
             "(placeholder names that aren't properties)}",
         .handler = code_connect_set,
         .edits_document = true});
  r.add({.id = kRemove,
         .label = "Disconnect from code",
         .params_help = "{id? (component, set or instance; default the selection), language? (omit: every "
                        "language)}  → {component, removed}",
         .handler = code_connect_remove,
         .edits_document = true});
  // Not marked as editing the document, unlike the other three. `path` is listed both as an
  // outside argument and as one that writes a file.
  r.add({.id = kExport,
         .label = "Export code connections",
         .params_help = "{path? (write it there, e.g. sketvane.connect.json in the code repository)}  every "
                        "component's links as {version: 1, links: [{component (its name), language, importPath, "
                        "name, template}]}, sorted  → {text, links} or {path, links}",
         .handler = code_connect_export,
         .outside_args = {"path"},
         .outside_arg_refusal = kPluginsWriteNoFiles,
         .file_write_args = {"path"}});
  // The refusal text points plugins to `json`, which supplies the same content without reading a
  // file.
  r.add({.id = kImport,
         .label = "Import code connections",
         .params_help = "{json (the connect JSON as codeConnect.export writes it: an object or JSON text) | path (a "
                        "sketvane.connect.json)}  links each entry to every component or set of that name (replacing "
                        "its link for the language); invalid entries and unknown components are skipped with a "
                        "warning  → {linked, warnings}",
         .handler = code_connect_import,
         .edits_document = true,
         .outside_args = {"path"},
         .outside_arg_refusal = "plugins can't read files: pass the connect JSON as `json`"});
}

}  // namespace sketvane::engine
