#pragma once

// The JSON text forms of checked panels and drawings, as a plugin would
// write them: tests and fuzz targets write a checked record back and check
// it again, which must give the same record.

#include <string>

#include "engine/plugins/plugins.hpp"

namespace sketvane::engine::plugin_checks {

std::string panel_to_json(const Panel& panel);
std::string widget_render_to_json(const WidgetRender& render);

}  // namespace sketvane::engine::plugin_checks
