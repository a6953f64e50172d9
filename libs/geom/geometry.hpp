#pragma once

// The geometry values in one include: points, transforms, boxes and paths.
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"
