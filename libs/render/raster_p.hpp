#pragma once
// Private to render: fill_path as pixman alone would draw it, every paint
// through pixman's own source over the whole coverage rectangle. The
// renderer's fill must give these bytes; tests hold it to them.
#include "render/raster.hpp"

namespace sketvane::render {

void fill_path_by_library(PixelBuffer& buffer, const RasterPath& path, const Shader& shader, RasterOp op,
                          FillRule rule, const geom::Transform& transform, const CoverageMask* clip = nullptr);

}  // namespace sketvane::render
