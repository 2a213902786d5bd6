#pragma once
// Wi-Fi networks as the rows of the scan answer.
#include "wifi/wifi.hpp"
#include "util/json.hpp"

namespace vx {

Json wifi_network_json(const WifiNetwork& n);

}  // namespace vx
