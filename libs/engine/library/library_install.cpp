/*
 * Sets `library_copy_rule` as the dispatch's library rule unless one is already there, so repeat
 * calls change nothing.
 */
#include "engine/core/library_install.hpp"

#include "engine/core/services.hpp"
#include "engine/library/copy_edit_rule.hpp"

namespace sketvane::engine {

void install_library_rule(EngineServices& services) {
  if (!services.dispatch.library_rule) services.dispatch.library_rule = library_copy_rule;
}

}  // namespace sketvane::engine
