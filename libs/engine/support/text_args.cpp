/*
 * Two argument readers for command handlers: both choose between a value the caller already holds
 * and a second source, and neither reports an error.
 */
#include "engine/support/text_args.hpp"

#include "base/utf8.hpp"
#include "engine/core/args.hpp"

namespace sketvane::engine {

std::string trimmed_text_or(std::optional<std::string> value, std::string fallback) {
  if (!value) return fallback;
  return std::string(base::utf8::trim_white_space(*value));
}

std::optional<std::string> characters_arg(std::optional<std::string> given, const base::json::Value& args) {
  if (given) return given;
  return arg_str(args, "characters");
}

}  // namespace sketvane::engine
