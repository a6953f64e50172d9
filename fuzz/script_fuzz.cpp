// Command scripts of `sketvane-cli run`: the text is read as one JSON
// document or as JSON lines, its steps are checked, and up to a few steps
// run in a headless session. Every result line must read back as the
// compact object it claims to be, also after it is made safe for a
// terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "files.hpp"
#include "fuzz_check.hpp"
#include "run_script.hpp"
#include "terminal_text.hpp"
#include "engine/core/dispatch.hpp"

namespace files = sketvane::cli::files;
namespace json = sketvane::base::json;

namespace {

// Steps run per input: enough to chain a few edits, few enough to stay fast.
constexpr std::size_t kMaxRunSteps = 8;

void check_result_line(const std::string& line, std::size_t index, const files::ScriptStep& step) {
  auto value = json::parse(line);
  SKETVANE_FUZZ_CHECK(value.has_value() && value->is_object());
  const json::Value* command = value->find("command");
  SKETVANE_FUZZ_CHECK(command && command->is_string() && command->as_string() == step.command);
  const json::Value* at = value->find("step");
  SKETVANE_FUZZ_CHECK(at && at->kind() == json::Kind::U64 && at->as_u64() == index);
  auto safe = json::parse(sketvane::cli::terminal_json(line));
  SKETVANE_FUZZ_CHECK(safe.has_value() && *safe == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto values = files::script_values(text);
  if (!values) {
    SKETVANE_FUZZ_CHECK(!values.error().empty());
    return 0;
  }
  auto steps = files::parse_steps(*values);
  if (!steps) {
    SKETVANE_FUZZ_CHECK(steps.error().starts_with("step "));
    return 0;
  }
  SKETVANE_FUZZ_CHECK(steps->size() == values->size());
  auto session = files::untitled_engine();
  for (std::size_t i = 0; i < steps->size() && i < kMaxRunSteps; ++i) {
    const auto& step = (*steps)[i];
    SKETVANE_FUZZ_CHECK(step.params.is_object());
    const auto result = sketvane::engine::execute_command(session, step.command, step.params);
    session.ui_requests.clear();
    check_result_line(files::result_line(i, step.command, result), i, step);
    if (!result) break;
  }
  return 0;
}
