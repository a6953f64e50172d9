// The one copy of each GoogleTest printing and comparison template that
// gtest_instances.hpp declares for every test file.

#include "gtest_instances.hpp"

SKETVANE_GTEST_INSTANCES()
