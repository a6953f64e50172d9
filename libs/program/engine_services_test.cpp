// The shipped programs' engine services: each part is installed and works.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/quiet_host.hpp"
#include "program/engine_services.hpp"

namespace sketvane::program {
namespace {

// The smallest plugin: one memory and a sketvane_run that returns 0.
const std::vector<std::uint8_t> kPlugin = {
    0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00,                     // magic, version
    0x01, 0x06, 0x01, 0x60, 0x01, 0x7F, 0x01, 0x7F,                     // type (i32) -> i32
    0x03, 0x02, 0x01, 0x00,                                             // one function
    0x05, 0x03, 0x01, 0x00, 0x01,                                       // memory of one page
    0x07, 0x19, 0x02, 0x06, 'm', 'e', 'm', 'o', 'r', 'y', 0x02, 0x00,  // exports
    0x0C, 's', 'k', 'e', 't', 'v', 'a', 'n', 'e', '_', 'r', 'u', 'n', 0x00, 0x00,
    0x0A, 0x06, 0x01, 0x04, 0x00, 0x41, 0x00, 0x0B,  // body: i32.const 0
};


TEST(ProgramEngineServices, InstallTheNetworkLibrariesAndPluginSandbox) {
  const engine::EngineServices services = engine_services();
  EXPECT_TRUE(services.net);
  EXPECT_TRUE(services.library.read_file && services.library.read_pack);
  ASSERT_TRUE(services.plugins);
  const engine::PluginSandbox& plugins = *services.plugins;
  ASSERT_TRUE(plugins.validate_module && plugins.load_plugin && plugins.run_plugin);
  EXPECT_TRUE(plugins.validate_module(kPlugin, {}));
  auto loaded = plugins.load_plugin(kPlugin, {});
  ASSERT_TRUE(loaded) << loaded.error().text();
  plugin::QuietHost host;
  auto run = plugins.run_plugin(**loaded, {}, host);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_EQ(run->host_calls, 0u);
  auto refused = plugins.validate_module(std::vector<std::uint8_t>{1, 2, 3}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "not a valid plugin module: not a WebAssembly binary");
}

}  // namespace
}  // namespace sketvane::program
