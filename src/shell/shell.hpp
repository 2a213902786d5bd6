#pragma once
// The desktop window: GTK 3 + WebKitGTK. One window "main" with one web
// view showing the embedded front end from the asset scheme; commands come
// in through a script message handler, events go out by calling a page
// function with arguments.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/config.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "core/dispatcher.hpp"
#include "rendering.hpp"

namespace vx::shell {

struct Shell {
  GtkApplication* gtk_app = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* menu_bar = nullptr;            // above the page
  WebKitWebContext* web_context = nullptr;  // keeps its data under the application data directory
  AppHandle app;
  Catalogue catalogue;
  std::unique_ptr<Dispatcher> dispatcher;
  config::EmbeddedConfiguration config;
  std::vector<std::string> launch_urls;  // the URLs the application was opened with
  std::string exe;                       // the program file, read at start (restart runs it again)
  std::vector<std::string> argv;         // this run's arguments, for a restart
};

Shell& shell();

// Runs fn on the GTK thread (at once when already there).
void on_gtk_thread(std::function<void()> fn);
// Queues fn for the GTK thread's next idle turn, even from the GTK thread.
void post_to_gtk_thread(std::function<void()> fn);
bool is_gtk_thread();
// JavaScriptCore's and WebKit's objects live on the GTK thread alone: in test
// builds, touching one from any other thread ends the process, naming where.
// (Builtins rather than std::source_location, which the clang here lacks.)
void require_gtk_thread(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

// True when the view shows a page of the application's own asset scheme.
bool shows_own_page(WebKitWebView* view);

// Registers the asset scheme on the web context (secure, CORS-enabled).
void register_asset_scheme(WebKitWebContext* ctx);
// The web context whose local storage and caches live under the
// application data directory.
WebKitWebContext* make_web_context();
// The program's icon (a new reference; null when it cannot be read).
GdkPixbuf* window_icon();
// Creates the window "main" and loads the front end.
void create_main_window();
// Chooses how the view draws on this machine (a GL probe on a throwaway
// window of its own; kRenderingVariable overrides), sets it and logs it.
void choose_view_rendering(GtkWidget* window, WebKitSettings* settings);
const RenderChoice& view_rendering();
// Queues an event for the page; the queued events reach it as one script
// call per main-loop turn ("window.__VEXTORIN__.emit(name, payload)" each).
void deliver_event_to_page(const std::string& name, const std::string& payload);
// The page draws the stream of event `name` at once (keep 0), or lets its
// newest `keep` rows wait: `wait` each at most (a stream drawn at a
// reader's pace), or, without one, long (a stream not drawn, handed on at a
// slow pace); `row_key` names the payload member of the row an event
// updates, if any.
void defer_page_events(const std::string& name, std::size_t keep,
                       std::optional<std::chrono::milliseconds> wait, const std::string& row_key = {});
// A new document: what the old one's undrawn streams left waiting is not
// handed to it, and it tells its own streams afresh.
void forget_page_streams();
// The page's word on which streams it draws (rendering_streams.cpp).
void install_stream_drawing(WebKitUserContentManager* ucm);
// Wires the command channel on a content manager.
void install_command_channel(WebKitUserContentManager* ucm);
// The page is the one document: the web view's menu offers only editing,
// a replaced document's streams and sessions end, a crashed page loads again.
void install_document_guard(WebKitWebView* view);
// Tab goes round the page: past its last element to its first, and back.
void install_page_focus(WebKitWebView* view);
// A call of the page, run after whatever a replaced document left is ended.
void dispatch_page_call(CommandCall call);
// The notice shown above the page, or "" (test builds read it).
std::string shown_notice();
// Navigation rules: asset scheme only; web, mail and phone links go to the
// system's handler; everything else (a dropped file too) is refused.
void install_navigation_policy(WebKitWebView* view);

// The menu bar (File, Edit, Help) and the Ctrl+Q / Ctrl+W keys.
void install_app_menu();
// Builds the menu bar again in the page's language (current_texts()).
void build_app_menu();
void install_window_keys(WebKitWebView* view);
// A click made after keys reaches the page after them.
void install_input_order(WebKitWebView* view);
// A question window that opens under the user's typing takes none of those
// keys: its answers that change something (unavailable meanwhile) wait a
// moment from its showing, the safe answer acts at once, and a key it saw
// pressed reaches nothing after it.
void guard_question_keys(GtkWidget* question, GtkWidget* safe, std::vector<GtkWidget*> answers);

// Closing or quitting while terminal sessions are connected asks first.
void install_close_guard(GtkWindow* window);
void request_quit();

std::shared_ptr<DesktopServices> make_gtk_desktop();
std::shared_ptr<EventSink> make_page_event_sink();

// The shell's own services ("shell:<service>:<operation>"), after the access
// check; `done` gets (true, JSON result) or (false, error text) on the GTK thread.
using ServiceDone = std::function<void(bool ok, const std::string& text)>;
void shell_service_call(const std::string& operation, const Json& args, ServiceDone done);

#ifdef VX_SMOKE_HOOK
void smoke_hook_page_loaded(WebKitWebView* view);
void smoke_hook_add_scripts(WebKitUserContentManager* ucm);
#endif

}  // namespace vx::shell
