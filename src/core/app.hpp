#pragma once
// The application handle: what commands, their tasks and their threads hold
// to reach the state objects, the settings, the desktop services and the
// event channel.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/registry.hpp"
#include "platform/desktop.hpp"
#include "util/result.hpp"

namespace vx {

// Where events go: the window, the command host's output, a test recorder.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload` is JSON text. Returns false when delivery failed.
  virtual bool deliver(const std::string& name, const std::string& payload) = 0;
  // Several events of one name, in order. Sinks that pay per hand-off (a
  // flush, a wake-up) take them in one go; false when any failed.
  virtual bool deliver_batch(const std::string& name, const std::vector<std::string>& payloads) {
    bool ok = true;
    for (const auto& p : payloads) ok = deliver(name, p) && ok;
    return ok;
  }
};

class App {
 public:
  App(std::shared_ptr<EventSink> sink, std::shared_ptr<DesktopServices> desktop);

  StateRegistry& states() { return states_; }
  SettingsRegistry& settings() { return settings_; }
  const SettingsRegistry& settings() const { return settings_; }
  DesktopServices& desktop() { return *desktop_; }
  void set_desktop(std::shared_ptr<DesktopServices> d) { desktop_ = std::move(d); }
  void set_event_sink(std::shared_ptr<EventSink> sink);

  // Sends to the front end, then to back-end listeners of the name.
  bool deliver_event(const std::string& name, const std::string& payload);
  // The same for several events of one name, handed on together.
  bool deliver_events(const std::string& name, const std::vector<std::string>& payloads);

  using Listener = std::function<void(const std::string& payload)>;
  std::uint64_t listen(const std::string& name, Listener fn);
  void unlisten(std::uint64_t id);

 private:
  std::shared_ptr<EventSink> current_sink();
  std::vector<Listener> listeners_of(const std::string& name);
  StateRegistry states_;
  SettingsRegistry settings_;
  std::shared_ptr<DesktopServices> desktop_;
  std::mutex sink_mu_;
  std::shared_ptr<EventSink> sink_;
  std::mutex listeners_mu_;
  std::uint64_t next_listener_ = 1;
  std::unordered_map<std::uint64_t, std::pair<std::string, Listener>> listeners_;
};

using AppHandle = std::shared_ptr<App>;

class Catalogue;
// A new application holding the state objects the catalogue's tools asked
// for, each created empty, and the settings they named.
AppHandle make_app(const Catalogue& catalogue, std::shared_ptr<EventSink> sink,
                   std::shared_ptr<DesktopServices> desktop = nullptr);
// One without any tool's state (for code that needs only events).
AppHandle make_app(std::shared_ptr<EventSink> sink, std::shared_ptr<DesktopServices> desktop = nullptr);

// Where the application keeps its files: an application setting, filled
// when the application is made from $XDG_DATA_HOME (else ~/.local/share)
// joined with the bundle identifier, so no command reads the environment;
// empty when the user's data folder could not be determined. Tests give each
// application a folder of its own (Harness::set).
struct DataFolder {
  std::filesystem::path path;
};
// The data folder the environment names; read once, at start.
DataFolder data_folder_from_environment();

// The application's data folder; fails when the user's data folder could
// not be determined. Does not create it.
Result<std::filesystem::path> app_data_dir(const App& app);

inline constexpr const char* kBundleIdentifier = "ai.gorvel.xuqa";
inline constexpr const char* kProductName = "Vextorin";

}  // namespace vx
