#pragma once
// The ten shared state objects, created empty at start-up in this order:
// MtrManager, DiscoveryManager, VaultState, TerminalState, GeoState,
// BeamState, TftpState, SyslogState, PingManager, TracerouteManager.
// What lives inside the opaque members is defined by the owning tool.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "stream/child_run.hpp"
#include "stream/stop_signal.hpp"
#include "stream/stream_control.hpp"

namespace vx {

struct MtrManager {
  StreamControl stream;
};

struct DiscoveryManager {
  StreamControl stream;
};

struct UnlockedVault;  // vault: key and open database, zeroed when dropped
struct VaultState {
  std::mutex mutex;
  std::shared_ptr<UnlockedVault> unlocked;  // null: locked
};

struct SessionInput;     // terminal: sending side of a session's input channel
struct TerminalSession;  // terminal: connection id, alive flag, generation, replay buffer
struct TerminalState {
  std::mutex inputs_mutex;
  std::unordered_map<std::string, std::shared_ptr<SessionInput>> inputs;
  std::mutex generations_mutex;
  std::unordered_map<std::string, std::shared_ptr<std::atomic<std::uint64_t>>> pane_generation;
  std::mutex sessions_mutex;
  std::unordered_map<std::string, std::shared_ptr<TerminalSession>> sessions;
  // Sessions of every kind (serial too) that are up right now; the window
  // asks before a close would end them.
  std::atomic<std::size_t> connected{0};
};

struct GeoCache;  // geoip: path, modification time, open reader
struct GeoState {
  std::mutex mutex;
  std::shared_ptr<GeoCache> cache;
};

struct BeamState {
  std::mutex share_mutex;
  std::optional<StopSender> share_stop;
  std::mutex listen_mutex;
  std::optional<StopSender> listen_stop;
};

// A UDP server's stop handle; starting the server again replaces (and stops) it.
struct ListenerSlot {
  std::mutex mutex;
  std::optional<StopSender> stop;
};
struct TftpState : ListenerSlot {};
struct SyslogState : ListenerSlot {};

// A streamed child program's run: its output stream and the running child.
struct StreamedChild {
  StreamControl stream;
  std::shared_ptr<ChildSlot> child = std::make_shared<ChildSlot>();
};
struct PingManager : StreamedChild {};
struct TracerouteManager : StreamedChild {};

class StateRegistry;
// Registers the ten objects, each empty, in the order above.
void register_states(StateRegistry& registry);

}  // namespace vx
