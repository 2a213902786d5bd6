#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include <libsoup/soup.h>

#include "assets/bridge_scripts.hpp"
#include "assets/resolve.hpp"
#include "event_batch.hpp"
#include "shell.hpp"
#include "window_fit.hpp"

namespace vx::shell {

extern const unsigned char kWindowIcon[];
extern const std::size_t kWindowIconSize;

GdkPixbuf* window_icon() {
  GInputStream* in =
      g_memory_input_stream_new_from_data(kWindowIcon, static_cast<gssize>(kWindowIconSize), nullptr);
  GdkPixbuf* pix = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  return pix;
}

namespace {

const std::string kOwnPrefix = std::string(config::kAssetOrigin) + "/";

void finish_with_error(WebKitURISchemeRequest* req, const char* text) {
  GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(req, err);
  g_error_free(err);
}

// vextorin://app/<path>: the embedded front end, HTML under the production policy.
void serve_asset(WebKitURISchemeRequest* req, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(req);
  if (!uri || std::strncmp(uri, kOwnPrefix.c_str(), kOwnPrefix.size()) != 0)
    return finish_with_error(req, "unknown host");
  const char* path = webkit_uri_scheme_request_get_path(req);
  const Shell& s = shell();
  auto r = assets::resolve_asset(*s.config.assets, path ? path : "/", s.config.csp_production);
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(resp, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(resp, r.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.mime.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (r.csp) soup_message_headers_append(headers, "Content-Security-Policy", r.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
#ifdef VX_SMOKE_HOOK
  smoke_hook_page_loaded(view);
#else
  (void)view;
#endif
}

// Room kept for the window manager's title bar and borders before they are
// known; once the window is shown its real frame is measured.
constexpr Size kDecorationAllowance{8, 40};
Size first_minimum;  // the minimum size given to the new window

GdkMonitor* monitor_for_new_window(GdkDisplay* display) {
  // A centred window opens on the monitor under the pointer.
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y)) return m;
  }
  if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

Size work_area(GdkMonitor* monitor) {
  if (!monitor) return {};
  GdkRectangle r{};
  gdk_monitor_get_workarea(monitor, &r);
  return {r.width, r.height};
}

// Once, when the window manager has framed the new window: where the frame
// does not fit the work area the window shrinks to fit and moves into it.
// Later sizes are the user's.
gboolean on_first_frame(GtkWidget* win, GdkEvent*, gpointer) {
  GdkWindow* gw = gtk_widget_get_window(win);
  if (!gw || !gtk_widget_get_mapped(win)) return FALSE;
  g_signal_handlers_disconnect_by_func(win, reinterpret_cast<gpointer>(on_first_frame), nullptr);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(win), gw);
  if (!monitor) return FALSE;
  GdkRectangle area{}, frame{};
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(gw, &frame);
  Size inner;
  gtk_window_get_size(GTK_WINDOW(win), &inner.width, &inner.height);
  Size decorations{frame.width - inner.width, frame.height - inner.height};
  FirstSize fit = fit_first_size(inner, first_minimum, {area.width, area.height}, decorations);
  if (fit.size == inner) return FALSE;
  GdkGeometry geo{};
  geo.min_width = fit.minimum.width;
  geo.min_height = fit.minimum.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &geo, GDK_HINT_MIN_SIZE);
  gtk_window_resize(GTK_WINDOW(win), fit.size.width, fit.size.height);
  gtk_window_move(GTK_WINDOW(win), area.x, area.y);
  return FALSE;
}

}  // namespace

bool shows_own_page(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && std::strncmp(uri, kOwnPrefix.c_str(), kOwnPrefix.size()) == 0;
}

void register_asset_scheme(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, config::kAssetScheme, serve_asset, nullptr, nullptr);
  // Secure and CORS-enabled, or crypto.subtle, the clipboard and module scripts are missing.
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(sec, config::kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, config::kAssetScheme);
}

// The web process's memory limit, counted as WebKit counts it (its private
// memory: about 65 MB on the first page, 120 MB with every stream running):
// past a third of it WebKit gives memory back at each check (every 30 s),
// past half it does so at once.
constexpr guint kWebMemoryLimitMb = 300;

WebKitWebContext* make_web_context() {
  auto found = app_data_dir(*shell().app);
  if (!found) return webkit_web_context_get_default();
  const auto& dir = *found;
  auto data = dir / "webkit";
  // Earlier builds kept the page's storage where WebKit puts it by default:
  // beside our data directory, under the program's name.
  std::error_code ec;
  if (!std::filesystem::exists(data, ec)) {
    auto old = dir.parent_path() / g_get_prgname();
    if (std::filesystem::is_directory(old, ec)) {
      std::filesystem::create_directories(dir, ec);
      std::filesystem::rename(old, data, ec);
    }
  }
  WebKitWebsiteDataManager* mgr = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", (dir / "webkit-cache").c_str(), nullptr);
  // WebKit gives memory back (collects garbage, drops caches, returns freed
  // pages) only past a share of this limit; with its default, 3 GB, that
  // never happens to one page, so what a run of streams took stays. The
  // process is never ended for its size.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryLimitMb);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 0);
  auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", mgr,
                                              "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(mgr);
  return ctx;
}

namespace {
gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer);
}  // namespace

void create_main_window() {
  Shell& s = shell();
  const auto& w = s.config.window;
  GtkWidget* win = gtk_application_window_new(s.gtk_app);
  gtk_window_set_title(GTK_WINDOW(win), w.title.c_str());
  // The menu bar sits above the page; the page keeps the configured sizes.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(win), FALSE);
  GtkWidget* bar = gtk_menu_bar_new_from_model(gtk_application_get_menubar(s.gtk_app));
  gtk_window_set_resizable(GTK_WINDOW(win), w.resizable);
  if (w.center) gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = window_icon()) {
    gtk_window_set_icon(GTK_WINDOW(win), icon);
    g_object_unref(icon);
  }

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  WebKitUserScript* bridge =
      webkit_user_script_new(assets::window_bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, bridge);
  webkit_user_script_unref(bridge);
#ifdef VX_SMOKE_HOOK
  smoke_hook_add_scripts(ucm);
#endif
  install_command_channel(ucm);
  install_stream_drawing(ucm);

  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.web_context, "user-content-manager", ucm, nullptr));
  g_object_unref(ucm);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  choose_view_rendering(win, settings);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  install_navigation_policy(WEBKIT_WEB_VIEW(view));
  install_document_guard(WEBKIT_WEB_VIEW(view));
  install_page_focus(WEBKIT_WEB_VIEW(view));
  install_window_keys(WEBKIT_WEB_VIEW(view));
  install_input_order(WEBKIT_WEB_VIEW(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(win), box);
  gtk_widget_show_all(bar);
  int bar_height = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &bar_height);
  // The configured size where the screen's work area holds it, else smaller.
  FirstSize first =
      fit_first_size({static_cast<int>(w.width), static_cast<int>(w.height) + bar_height},
                     {static_cast<int>(w.min_width), static_cast<int>(w.min_height) + bar_height},
                     work_area(monitor_for_new_window(gtk_widget_get_display(win))), kDecorationAllowance);
  gtk_window_set_default_size(GTK_WINDOW(win), first.size.width, first.size.height);
  GdkGeometry geo{};
  geo.min_width = first.minimum.width;
  geo.min_height = first.minimum.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &geo, GDK_HINT_MIN_SIZE);
  first_minimum = first.minimum;
  g_signal_connect(win, "configure-event", G_CALLBACK(on_first_frame), nullptr);
  s.window = GTK_WINDOW(win);
  s.view = WEBKIT_WEB_VIEW(view);
  s.menu_bar = bar;
  install_close_guard(s.window);
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  webkit_web_view_load_uri(s.view, (kOwnPrefix + w.page).c_str());
  gtk_widget_show_all(win);
}

namespace {

// Bounds of what waits for the page; past them an event replaces the held
// latest of its name and the replaced ones are counted.
constexpr std::size_t kMaxQueuedEvents = 20000;
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

EventBatch& page_events() {
  static auto* b = new EventBatch(kMaxQueuedEvents, kMaxQueuedBytes);  // lives until the process ends
  return *b;
}

// A batch that the page has not answered within this is taken as done, so
// a call WebKit never completes cannot stall the events for good.
constexpr guint kBatchPatienceSeconds = 5;

// Number of the batch in the page (GTK thread only); 0 when none.
std::uint64_t batch_in_page = 0;
std::uint64_t batches_sent = 0;
guint overdue_timer = 0;  // the one patience timer, for the batch in the page

void flush_events();
void arm_ripening();

void batch_finished(std::uint64_t number) {
  if (number != batch_in_page) return;  // already given up on
  batch_in_page = 0;
  if (overdue_timer) g_source_remove(overdue_timer);
  overdue_timer = 0;
  // Only now the next batch: the page sets the pace, the queue's bounds do the rest.
  if (page_events().delivered()) post_to_gtk_thread(flush_events);
}

void on_batch_done(GObject* view, GAsyncResult* res, gpointer number) {
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &err);
  if (v) g_object_unref(v);
  if (err) g_error_free(err);
  batch_finished(GPOINTER_TO_SIZE(number));
}

gboolean on_batch_overdue(gpointer number) {
  overdue_timer = 0;  // removed by returning
  batch_finished(GPOINTER_TO_SIZE(number));
  return G_SOURCE_REMOVE;
}

// Hidden or minimised, the page gets no events: it would only work on what
// nobody sees. Each stream's newest events wait (the most a page keeps of
// one), and reach the page together when the window shows again.
constexpr std::size_t kKeptPerStreamWhileHidden = 5000;

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer) {
  constexpr auto kHidden = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN;
  if (!(e->changed_mask & kHidden)) return FALSE;
  if (e->new_window_state & kHidden)
    page_events().hold(kKeptPerStreamWhileHidden);
  else if (page_events().release())
    post_to_gtk_thread(flush_events);
  return FALSE;
}

// Batches go at most once a frame: a page that answers at once would be
// called hundreds of times a second by a flood, each call a round trip that
// costs both processes more than the events in it. Events after a quiet
// spell still go at once.
constexpr gint64 kBatchSpacingUs = 16000;
gint64 next_batch_at = 0;
guint pace_timer = 0;

void flush_events() {
  require_gtk_thread();  // it calls into the page
  gint64 now = g_get_monotonic_time();
  if (now < next_batch_at) {
    if (!pace_timer)
      pace_timer = g_timeout_add(
          static_cast<guint>((next_batch_at - now) / 1000 + 1),
          +[](gpointer) -> gboolean {
            pace_timer = 0;
            flush_events();
            return G_SOURCE_REMOVE;
          },
          nullptr);
    return;
  }
  auto batch = page_events().take();
  if (!batch) return;
  Shell& s = shell();
  if (!shows_own_page(s.view)) {
    if (page_events().delivered()) post_to_gtk_thread(flush_events);
    return;
  }
  next_batch_at = now + kBatchSpacingUs;
  std::uint64_t number = ++batches_sent;
  batch_in_page = number;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "batch", g_variant_new_string(batch->json.c_str()));
  // Held and released here: WebKit does not take the floating reference,
  // and a floating argument stays allocated for good.
  GVariant* args = g_variant_ref_sink(g_variant_builder_end(&b));
  // One script call per main-loop turn; the events travel as an argument,
  // nothing is spliced into script text.
  // The body is made into a new function at each call: the loop over the
  // events lives in the bridge, compiled once, not in code compiled anew.
  webkit_web_view_call_async_javascript_function(
      s.view, "const E = window.__VEXTORIN__; if (E) E.emitBatch(batch);", -1, args, nullptr, nullptr,
      nullptr, on_batch_done, GSIZE_TO_POINTER(number));
  g_variant_unref(args);
  overdue_timer = g_timeout_add_seconds(kBatchPatienceSeconds, on_batch_overdue, GSIZE_TO_POINTER(number));
}

}  // namespace

void deliver_event_to_page(const std::string& name, const std::string& payload) {
  // g_variant strings must be valid UTF-8; dump_json already made sure.
  EventBatch& q = page_events();
  if (q.push(name, payload)) post_to_gtk_thread(flush_events);
  if (q.wants_ripening()) post_to_gtk_thread(arm_ripening);
}

namespace {
// Streams the page does not draw reach it at this pace (their stores stay
// near current, a first trace round is seen well before its watchdog) rather
// than with every batch; what their stores would drop by then never goes.
constexpr std::chrono::milliseconds kUndrawnWait{3000};
// The longest a page may ask a drawn stream's events to wait.
constexpr std::chrono::milliseconds kLongestWait{10000};
guint ripen_timer = 0;

gboolean on_ripe(gpointer) {
  ripen_timer = 0;  // removed by returning
  if (page_events().ripen()) flush_events();
  arm_ripening();
  return G_SOURCE_REMOVE;
}

// One timer, for the waiting event due first; none while nothing waits.
void arm_ripening() {
  auto in = page_events().ripe_in();
  if (ripen_timer) g_source_remove(ripen_timer);
  ripen_timer = in ? g_timeout_add(static_cast<guint>(in->count()), on_ripe, nullptr) : 0;
}
}  // namespace

void forget_page_streams() {
  page_events().new_document();
  arm_ripening();
}

void defer_page_events(const std::string& name, std::size_t keep,
                       std::optional<std::chrono::milliseconds> wait, const std::string& row_key) {
  auto w = std::clamp(wait.value_or(kUndrawnWait), std::chrono::milliseconds(0), kLongestWait);
  if (page_events().defer(name, keep, w, row_key)) post_to_gtk_thread(flush_events);
  arm_ripening();
}

namespace {
class PageEventSink : public EventSink {
 public:
  bool deliver(const std::string& name, const std::string& payload) override {
    deliver_event_to_page(name, payload);
    return true;
  }
};
}  // namespace

std::shared_ptr<EventSink> make_page_event_sink() { return std::make_shared<PageEventSink>(); }

}  // namespace vx::shell
