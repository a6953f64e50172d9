#include "collab_net/net_services.hpp"

#include <utility>

#include "collab/wire_codec.hpp"
#include "engine/library/library_files.hpp"
#include "engine/live/live.hpp"

namespace sketvane::collab_net {

std::shared_ptr<engine::NetServices> new_net_services(WakeUp wake) {
  return std::make_shared<TeamServerClient>(NetLimits{}, std::move(wake));
}

engine::EngineServices program_engine_services(WakeUp wake) {
  engine::EngineServices services;
  services.net = new_net_services(std::move(wake));
  services.library = engine::library_file_readers();
  services.encode_record_op = collab::encode_record_op;
  services.live = engine::live_hooks();
  return services;
}

}  // namespace sketvane::collab_net
