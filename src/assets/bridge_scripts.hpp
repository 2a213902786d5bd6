#pragma once
// The page bridge `window.__VEXTORIN__` (invoke, listen, emit), injected by
// the host before any page script runs: one form for the window's script
// message handler, one for browsers talking to the test host over HTTP.
#include <string>

namespace vx::assets {

// For the window: invoke posts {cmd, args} to the message handler
// "vextorin" and unwraps its {ok}/{err} reply.
const std::string& window_bridge_script();

// For browsers: invoke POSTs to /__vx/invoke, events come over
// /__vx/events; the token is read from sessionStorage["vextorin-webhost-token"].
const std::string& browser_bridge_script();

}  // namespace vx::assets
