// RequestScan against a stand-in NetworkManager on a private message bus
// (a real dbus-daemon started here), which the code reaches as the system bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "testkit/testkit_host.hpp"
#include "wifi/wifi.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The order of the interfaces matters: the test registers them by index, the manager's as 0 and
// the wireless device's as 1.
const char* kXml = R"(<node>
  <interface name="org.freedesktop.NetworkManager">
    <method name="GetDeviceByIpIface"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.NetworkManager.Device.Wireless">
    <method name="RequestScan"><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>)";

// Shared between the test's thread and the thread that runs the main loop, so calls and
// refuse_scans are used under mu once that loop is running.
struct FakeManager {
  std::mutex mu;
  std::vector<std::string> calls;  // "RequestScan <path> <options>"
  bool refuse_scans = false;
};

// Handles both registered objects, on the loop's thread. Each path answers the invocation exactly
// once; a caller left without an answer would block until its call timed out.
void on_call(GDBusConnection*, const char*, const char* path, const char*, const char* method,
             GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
  auto* fake = static_cast<FakeManager*>(data);
  std::lock_guard<std::mutex> lock(fake->mu);
  if (std::string(method) == "GetDeviceByIpIface") {
    const char* name = nullptr;
    g_variant_get(params, "(&s)", &name);
    if (std::string(name) != "wlan0")
      return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.NetworkManager.UnknownDevice",
                                                        "No device found for the requested iface.");
    return g_dbus_method_invocation_return_value(
        inv, g_variant_new("(o)", "/org/freedesktop/NetworkManager/Devices/3"));
  }
  // Recorded before the refusal check, so a refused request is logged too. TRUE adds type
  // annotations, which is why the expected text shows "@a{sv}" for the empty dictionary. The
  // printed text belongs to the caller and is freed here.
  gchar* text = g_variant_print(params, TRUE);
  fake->calls.push_back(std::string(method) + " " + path + " " + text);
  g_free(text);
  if (fake->refuse_scans)
    return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.NetworkManager.Device.NotAllowed",
                                                      "Scanning not allowed while already scanning");
  // RequestScan has no output arguments, and a null value sends an empty reply.
  g_dbus_method_invocation_return_value(inv, nullptr);
}

}  // namespace

// Takes the client through three states of the bus in turn: no owner for the manager's name, an
// owner that accepts scans, and one that refuses them.
TEST(NetworkManagerScan, RequestScanPerManagedInterface) {
  if (find_program_in("dbus-daemon", program_path_from_environment().folders).empty())
    GTEST_SKIP() << "dbus-daemon is not installed";
  std::string dir = testkit::make_temp_dir("vx-nmbus");
  // The temporary stream is closed at the end of this statement, so the configuration is fully
  // written before the daemon reads it.
  std::ofstream(dir + "/bus.conf") << "<busconfig><listen>unix:path=" << dir
                                   << "/bus</listen><auth>EXTERNAL</auth>"
                                      "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
                                      "receive_sender=\"*\"/><allow own=\"*\"/>"
                                      "</policy></busconfig>\n";
  auto daemon = testkit::start({"dbus-daemon", "--nofork", "--config-file=" + dir + "/bus.conf"},
                               SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(daemon);
  // The daemon creates the socket file when it starts listening; a connection tried earlier would
  // fail.
  testkit::eventually([&] { return fs::exists(dir + "/bus"); }, 5s);
  // GLib reads this variable when it opens the system bus, so it has to be set before the first
  // request below.
  std::string address = "unix:path=" + dir + "/bus";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);

  // Nobody owns the manager's name yet: nothing is asked.
  EXPECT_TRUE(request_scan_networkmanager({"wlan0"}).empty());

  FakeManager fake;
  // Objects registered while this context is the thread's default get their calls dispatched in
  // it. The test's thread blocks inside synchronous calls, so the calls must be served by a loop
  // on another thread; in the default context, which nothing runs here, they would time out.
  GMainContext* ctx = g_main_context_new();
  g_main_context_push_thread_default(ctx);
  GError* gerr = nullptr;
  // A private connection, apart from the shared system bus connection that the tested code
  // obtains, so the fake manager acts as a separate peer on the bus.
  GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &gerr);
  ASSERT_TRUE(conn) << (gerr ? gerr->message : "");
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(conn, "/org/freedesktop/NetworkManager", info->interfaces[0], &vtable,
                                    &fake, nullptr, nullptr);
  g_dbus_connection_register_object(conn, "/org/freedesktop/NetworkManager/Devices/3", info->interfaces[1],
                                    &vtable, &fake, nullptr, nullptr);
  // The name is requested after both objects are registered, so whoever sees it owned can already
  // reach them.
  GVariant* owned = g_dbus_connection_call_sync(
      conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.NetworkManager", 4u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_TRUE(owned);
  g_variant_unref(owned);
  // Pushing the context also made this thread its owner; popping releases it so that the server
  // thread can run the loop on it.
  g_main_context_pop_thread_default(ctx);
  GMainLoop* loop = g_main_loop_new(ctx, FALSE);
  std::thread server([loop] { g_main_loop_run(loop); });

  // The managed interface is asked with no options; the unknown one is not.
  EXPECT_EQ(request_scan_networkmanager({"eth9", "wlan0"}), std::vector<std::string>{"wlan0"});
  {
    // The server thread appends to calls, hence the lock even though the request has already
    // returned.
    std::lock_guard<std::mutex> lock(fake.mu);
    // A single entry shows that eth9, whose device lookup fails, led to no scan request. The comma
    // before the closing parenthesis is how GVariant prints a tuple of one element.
    EXPECT_EQ(fake.calls,
              std::vector<std::string>{"RequestScan /org/freedesktop/NetworkManager/Devices/3 (@a{sv} {},)"});
    fake.refuse_scans = true;
  }
  // A refused request is no scan to wait for.
  EXPECT_TRUE(request_scan_networkmanager({"wlan0"}).empty());

  // The loop is stopped and its thread joined before anything it uses is released, including fake,
  // which lives on this stack.
  g_main_loop_quit(loop);
  server.join();
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(info);
  g_object_unref(conn);
  g_main_context_unref(ctx);
  daemon->kill_and_reap();
  fs::remove_all(dir);
}
