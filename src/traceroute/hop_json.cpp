/*
 * Turns one parsed hop into a JSON object; start_traceroute adds the run.
 */
#include "traceroute/hop_json.hpp"

namespace vx {

Json hop_to_json(const TracerouteHop& hop) {
  Json j = Json::object();
  j["hop"] = hop.hop;
  j["hostname"] = hop.hostname;
  j["ip"] = hop.ip;
  j["latencies"] = hop.latencies;
  return j;
}

}  // namespace vx
