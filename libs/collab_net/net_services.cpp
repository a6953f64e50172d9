#include "collab_net/net_services.hpp"

#include <utility>

#include "engine/library/library_files.hpp"

namespace sketvane::collab_net {

std::shared_ptr<engine::NetServices> new_net_services(WakeUp wake) {
  // The team servers' message forms are not in this build yet, so the
  // client carries no codec and every request ends in the client's clear
  // error instead of being sent.
  return std::make_shared<TeamServerClient>(WireCodec{}, ChannelSettings{}, std::move(wake));
}

engine::EngineServices program_engine_services(WakeUp wake) {
  engine::EngineServices services;
  services.net = new_net_services(std::move(wake));
  services.library = engine::library_file_readers();
  return services;
}

}  // namespace sketvane::collab_net
