#pragma once

// The least time of a benchmark's repetitions, a statistic beside their mean
// and median: what else the machine does only ever makes a run slower, so
// the least is the figure to compare between counts and between builds.

#include <algorithm>
#include <vector>

namespace sketvane::bench {

inline double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace sketvane::bench
