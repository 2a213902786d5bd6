/*
 * Creates the application object and passes events on to the front end's sink and to back-end
 * listeners. Sending takes copies of the sink pointer and of the listeners under their locks and
 * calls them after the locks are released, so a listener may itself send, listen or unlisten.
 * make_app sets the settings taken from the environment first, and the catalogue then adds states
 * and settings; app_data_dir reads the stored setting.
 */
#include "core/app.hpp"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "core/catalogue.hpp"
#include "util/child.hpp"

namespace vx {

// A null desktop is replaced because desktop() dereferences the pointer unchecked. A null sink is
// kept; events then reach only the listeners.
App::App(std::shared_ptr<EventSink> sink, std::shared_ptr<DesktopServices> desktop)
    : desktop_(desktop ? std::move(desktop) : make_headless_desktop()), sink_(std::move(sink)) {}

void App::set_event_sink(std::shared_ptr<EventSink> sink) {
  std::lock_guard lk(sink_mu_);
  sink_ = std::move(sink);
}

// The returned copy keeps a sink alive through a delivery even if set_event_sink replaces it
// meanwhile.
std::shared_ptr<EventSink> App::current_sink() {
  std::lock_guard lk(sink_mu_);
  return sink_;
}

// The map is unordered, so listeners of one name run in no fixed order. One removed after this
// copy was taken can still be called once more.
std::vector<App::Listener> App::listeners_of(const std::string& name) {
  std::vector<Listener> fns;
  std::lock_guard lk(listeners_mu_);
  for (auto& [id, entry] : listeners_)
    if (entry.first == name) fns.push_back(entry.second);
  return fns;
}

// The result speaks for the sink alone, and is true when there is none. Listeners are called even
// after a failed delivery.
bool App::deliver_event(const std::string& name, const std::string& payload) {
  bool ok = true;
  if (auto sink = current_sink()) ok = sink->deliver(name, payload);
  for (auto& fn : listeners_of(name)) fn(payload);
  return ok;
}

bool App::deliver_events(const std::string& name, const std::vector<std::string>& payloads) {
  if (payloads.empty()) return true;
  bool ok = true;
  if (auto sink = current_sink()) ok = sink->deliver_batch(name, payloads);
  // Each listener gets the whole batch before the next one starts: payloads a, b reach two
  // listeners as a, b, a, b.
  for (auto& fn : listeners_of(name))
    for (const auto& p : payloads) fn(p);
  return ok;
}

std::uint64_t App::listen(const std::string& name, Listener fn) {
  std::lock_guard lk(listeners_mu_);
  auto id = next_listener_++;
  listeners_.emplace(id, std::make_pair(name, std::move(fn)));
  return id;
}

void App::unlisten(std::uint64_t id) {
  std::lock_guard lk(listeners_mu_);
  listeners_.erase(id);
}

AppHandle make_app(const Catalogue& catalogue, std::shared_ptr<EventSink> sink,
                   std::shared_ptr<DesktopServices> desktop) {
  auto app = make_app(std::move(sink), std::move(desktop));
  catalogue.create_states(app->states());
  catalogue.fill_settings(app->settings());
  return app;
}

AppHandle make_app(std::shared_ptr<EventSink> sink, std::shared_ptr<DesktopServices> desktop) {
  auto app = std::make_shared<App>(std::move(sink), std::move(desktop));
  app->settings().set(data_folder_from_environment());
  app->settings().set(program_path_from_environment());
  return app;
}

DataFolder data_folder_from_environment() {
  std::filesystem::path base;
  // A relative or empty XDG_DATA_HOME is ignored, as the base directory specification asks.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty()) {
      // The directory is copied into `h` at once, since getpwuid may reuse its record on a later
      // call.
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    }
    if (h.empty()) return {};
    base = std::filesystem::path(h) / ".local" / "share";
  }
  return {base / kBundleIdentifier};
}

Result<std::filesystem::path> app_data_dir(const App& app) {
  auto folder = app.settings().get<DataFolder>();
  // `folder` is a copy, so moving the path out below leaves the setting intact.
  if (folder.path.empty()) return Error{"the user's data directory could not be determined"};
  return std::move(folder.path);
}

}  // namespace vx
