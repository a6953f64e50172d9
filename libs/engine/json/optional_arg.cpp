/*
 * Reads one command argument that may be missing: the arguments are checked first, then the key is
 * looked up, and only a value that is present and not null is decoded. The template body lives
 * here, so callers elsewhere can use just the types in the header's list, which are instantiated
 * at the end.
 */
#include "engine/json/optional_arg.hpp"

#include <utility>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/prototype/easing_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_json.hpp"

namespace sketvane::engine {

namespace json = base::json;

template <class T>
std::expected<std::optional<T>, CommandError> optional_arg(std::string_view command, const json::Value& args,
                                                           std::string_view key) {
  if (auto ok = check_args_object(command, args); !ok) return std::unexpected(std::move(ok.error()));
  const json::Value* v = args.find(key);
  if (v == nullptr || v->is_null()) return std::optional<T>();
  auto decoded = json::from_value<T>(*v);
  // The decoder's message is wrapped with the command and key, so a bad value is an error and
  // never reads as absent.
  if (!decoded)
    return std::unexpected(args::internal::invalid_typed(command, key, decoded.error().message));
  return std::optional<T>(std::move(*decoded));
}

#define SKETVANE_OPTIONAL_ARG_INSTANCE(T)                                                      \
  template std::expected<std::optional<T>, CommandError> optional_arg<T>(std::string_view,      \
                                                                         const json::Value&,     \
                                                                         std::string_view);
// A type added to the list needs its JSON codec visible here, through the includes above.
SKETVANE_OPTIONAL_ARG_TYPES(SKETVANE_OPTIONAL_ARG_INSTANCE)
#undef SKETVANE_OPTIONAL_ARG_INSTANCE

}  // namespace sketvane::engine
