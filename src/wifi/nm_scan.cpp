// NetworkManager's RequestScan over the system bus. NetworkManager owns the
// radio where it runs; asking it is the polite way to a fresh scan, and its
// policy lets the local user do so without a prompt.
#include <gio/gio.h>

#include <memory>

#include "wifi/wifi.hpp"

namespace vx {

namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr int kCallLimitMs = 2000;

struct Unref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
  void operator()(GDBusConnection* c) const { g_object_unref(c); }
};

std::unique_ptr<GVariant, Unref> call(GDBusConnection* bus, const char* service, const char* path,
                                      const char* iface, const char* method, GVariant* args,
                                      const GVariantType* reply) {
  GError* err = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, service, path, iface, method, args, reply,
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallLimitMs, nullptr, &err);
  if (err) g_error_free(err);
  return std::unique_ptr<GVariant, Unref>(r);
}

}  // namespace

std::vector<std::string> request_scan_networkmanager(const std::vector<std::string>& interfaces) {
  std::vector<std::string> accepted;
  if (interfaces.empty()) return accepted;
  GError* err = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &err));
  if (err) g_error_free(err);
  if (!bus) return accepted;
  // GLib's shared connection would end the whole process if the bus went away.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

  auto owner = call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"));
  gboolean running = FALSE;
  if (owner) g_variant_get(owner.get(), "(b)", &running);
  if (!running) return accepted;

  for (const auto& name : interfaces) {
    auto device = call(bus.get(), kService, "/org/freedesktop/NetworkManager", kService, "GetDeviceByIpIface",
                       g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(o)"));
    if (!device) continue;
    const char* path = nullptr;
    g_variant_get(device.get(), "(&o)", &path);
    // Refused while a scan runs or right after one: the results are fresh
    // then anyway, and there is nothing to wait for.
    auto done = call(bus.get(), kService, path, "org.freedesktop.NetworkManager.Device.Wireless",
                     "RequestScan", g_variant_new("(a{sv})", nullptr), nullptr);
    if (done) accepted.push_back(name);
  }
  return accepted;
}

}  // namespace vx
