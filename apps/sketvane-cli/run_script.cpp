#include "run_script.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/files/save_file.hpp"
#include "files.hpp"
#include "output_writer.hpp"
#include "terminal_text.hpp"

namespace sketvane::cli::files {

namespace json = base::json;

namespace {

void write(std::FILE* stream, std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stream); }

// The most bytes a script may have. A script is command lines; the large
// ones carry images as Base64 data, a few megabytes each. 256 MiB holds any
// such script and keeps a path mistaken for a script (a disk image, a
// growing log) from being read into memory whole.
constexpr std::uint64_t kScriptFileLimit = 268'435'456;

// The whole file, or why it can't be read as UTF-8 text.
std::expected<std::string, std::string> read_text_file(const std::string& path) {
  auto text = base::read_bounded_text_file(path, {.limit = kScriptFileLimit, .what = "a script"});
  if (!text) return std::unexpected(std::move(text.error().reason));
  if (!base::utf8::is_valid(*text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return std::move(*text);
}

std::expected<std::vector<json::Value>, std::string> json_lines(std::string_view text) {
  std::vector<json::Value> values;
  std::size_t number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r') && end < text.size()) line.remove_suffix(1);
    start = end + 1;
    ++number;
    const std::string_view trimmed = base::utf8::trim_white_space(line);
    if (trimmed.empty() || trimmed.starts_with("//")) continue;
    auto value = json::parse(line);
    if (!value) return std::unexpected(fmt::format("line {}: {}", number, value.error().to_string()));
    values.push_back(std::move(*value));
  }
  return values;
}

}  // namespace

std::expected<std::vector<json::Value>, std::string> script_values(std::string_view text) {
  auto whole = json::parse(text);
  if (!whole) return json_lines(text);
  if (whole->is_array()) {
    const auto items = whole->as_array();
    return std::vector<json::Value>(items.begin(), items.end());
  }
  if (whole->is_object()) {
    const json::Value* commands = whole->find("commands");
    if (!commands) return std::vector<json::Value>{*whole};
    if (!commands->is_array()) return std::unexpected(std::string("`commands` must be an array"));
    const auto items = commands->as_array();
    return std::vector<json::Value>(items.begin(), items.end());
  }
  return std::unexpected(std::string(R"(a script is an array of {"command", "params"} objects)"));
}

std::expected<ScriptStep, std::string> parse_step(const json::Value& value, std::size_t index) {
  const json::Value* command = value.find("command");
  if (!command || !command->is_string())
    return std::unexpected(fmt::format("step {}: `command` (a string) is required", index));
  ScriptStep step{std::string(command->as_string()), json::Value(json::Object{})};
  const json::Value* params = value.find("params");
  if (!params || params->is_null()) return step;
  if (!params->is_object())
    return std::unexpected(
        fmt::format("step {} ({}): `params` must be an object", index, base::quote_input(step.command)));
  step.params = *params;
  return step;
}

std::expected<std::vector<ScriptStep>, std::string> parse_steps(std::span<const json::Value> values) {
  std::vector<ScriptStep> steps;
  steps.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto step = parse_step(values[i], i);
    if (!step) return std::unexpected(std::move(step.error()));
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::string result_line(std::size_t index, std::string_view command, const engine::CommandResult& result) {
  json::Object line{{"command", json::Value(command)}, {"ok", json::Value(result.has_value())},
                    {"step", json::Value(index)}};
  if (result)
    line.insert("result", *result);
  else
    line.insert("error", json::Value(result.error().to_string()));
  return json::to_string(json::Value(std::move(line)));
}

namespace {

// The bytes the editor's save would write for the tab.
std::expected<std::string, Failed> saved_tab_bytes(const engine::OpenDoc& tab) {
  auto bytes = engine::save_document_file(tab);
  if (!bytes) return std::unexpected(Failed{bytes.error().to_string()});
  return std::string(bytes->begin(), bytes->end());
}

std::expected<void, CliOutcome> write_session(const engine::Engine& session, const std::string& out) {
  const engine::OpenDoc* tab = session.active_tab();
  if (!tab) return std::unexpected(Failed{engine::CommandError::no_open_document().to_string()});
  if (output_extension(out) == "sketvane") {
    // The file the run read, changed since by another program (another run
    // of a script on it, say): writing it would drop that change.
    if (engine::changed_on_disk(*tab, out)) {
      return std::unexpected(Failed{fmt::format(
          "{} was changed since this run read it; nothing was written (run the script "
          "again on the file as it is now, or write to another file with --out)",
          base::quote_input(out))});
    }
    auto bytes = saved_tab_bytes(*tab);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto wrote = write_file(out, *bytes); !wrote) return std::unexpected(wrote.error());
    return {};
  }
  const doc::Document& document = *tab->document;
  const doc::NodeId page = tab->page.value_or(document.pages.empty() ? 0 : document.pages.front());
  return write_output(document, page, out);
}

}  // namespace

CliOutcome run_script(const std::string& script, const std::optional<std::string>& in,
                      const std::optional<std::string>& out, std::FILE* out_stream, std::FILE* err_stream) {
  auto text = read_text_file(script);
  if (!text) return Failed{fmt::format("{}: {}", script, text.error())};
  auto values = script_values(*text);
  if (!values) return Failed{fmt::format("{}: {}", script, values.error())};
  auto steps = parse_steps(*values);
  if (!steps) return Failed{fmt::format("{}: {}", script, steps.error())};

  std::vector<std::string> notes;
  auto session = start_session(in, &notes);
  if (!session) return session.error();
  // Said as `info` says it, so that a script's user learns what the file
  // left out (and what a save keeps of it) before the steps run.
  write_notes(err_stream, notes);
  for (std::size_t i = 0; i < steps->size(); ++i) {
    const ScriptStep& step = (*steps)[i];
    const auto result = engine::execute_command(*session, step.command, step.params);
    // A headless session has no user interface to act on what commands ask of it.
    session->ui_requests.clear();
    write(out_stream, result_line(i, step.command, result) + "\n");
    if (!result) {
      write(err_stream, fmt::format("error: step {} ({}) failed: {}\n", i, base::quote_input(step.command),
                                    result.error().to_string()));
      return Done{1};
    }
  }
  if (out) {
    if (auto wrote = write_session(*session, *out); !wrote) return wrote.error();
    write(err_stream, fmt::format("wrote {}\n", *out));
  }
  return Done{0};
}

}  // namespace sketvane::cli::files
