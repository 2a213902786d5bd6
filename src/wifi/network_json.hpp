#pragma once
// Wi-Fi networks as the rows of the scan answer.
#include "util/json.hpp"
#include "wifi/wifi.hpp"

namespace vx {

Json wifi_network_json(const WifiNetwork& n);

}  // namespace vx
