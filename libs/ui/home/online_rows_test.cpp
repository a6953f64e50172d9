/*
 * Checks the address shortening, the detail line in its three forms and the exact JSON text. The
 * second test changes one file object step by step, so its checks depend on their order.
 */
#include "ui/home/online_rows.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"

namespace sketvane::ui {
namespace {

TEST(OnlineRows, ServerAddressAsShown) {
  // In the last case only the first "://" is cut, so a later one stays in the result.
  const std::pair<std::string, std::string> cases[] = {
      {"wss://share.example.org:8443/?team=1", "share.example.org:8443"},
      {"ws://127.0.0.1:9000///", "127.0.0.1:9000"},
      {"share.example.org//?x", "share.example.org"},
      {" Host:1 ", " Host:1 "},
      {"a://b://c/", "b://c"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(server_address_text(in), out) << in;
}

TEST(OnlineRows, DetailLinesAndRows) {
  engine::OnlineFile f;
  f.server = "wss://share.example.org/";
  f.file = "F1";
  f.name = "Plan";
  f.opened = 0;
  EXPECT_EQ(online_file_row(f), "share.example.org · Not shared · Opened 1970-01-01");
  // 23:59 UTC keeps its UTC date.
  f.opened = 1709683140;
  f.shared = engine::Shared{{"e", "sketvane://join?x", "ABCDEFGHJ"}, std::nullopt};
  EXPECT_EQ(online_file_row(f), "share.example.org · Shared · Opened 2024-03-05");
  // The shared value is still set here: the line drops it, while the JSON below keeps true.
  f.state = engine::OnlineState::Gone;
  EXPECT_EQ(online_file_row(f), "share.example.org · No longer on the server");
  EXPECT_EQ(base::json::to_string(online_file_json(f)),
            R"({"detail":"share.example.org · No longer on the server","file":"F1","hasOwnerToken":true,)"
            R"("name":"Plan","shared":true,"state":"gone"})");
}

}  // namespace
}  // namespace sketvane::ui
