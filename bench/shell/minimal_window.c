/* The comparison window: a bare GTK 3 + WebKitGTK 4.1 window serving the
 * same built UI (ui/dist) over its own scheme. When the page has loaded it
 * makes one script-message round trip, writes the time to <out>/answered,
 * and closes 2.5 s later (so the benchmark can sample its memory).
 *   minimal_window <ui/dist> <out dir> */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <webkit2/webkit2.h>

static const char* dist;
static const char* out;

static void serve(WebKitURISchemeRequest* req, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(req);
  /* A path with ".." anywhere in it is answered with the index page, so no parent-directory step
     reaches the file name built below. */
  if (!path || !*path || strcmp(path, "/") == 0 || strstr(path, "..")) path = "/index.html";
  char* file = g_build_filename(dist, path, NULL);
  gchar* body = NULL;
  gsize len = 0;
  /* The fallback replaces the file name as well as the body, since the MIME type below is chosen
     from that name. */
  if (!g_file_get_contents(file, &body, &len, NULL)) {
    g_free(file);
    file = g_build_filename(dist, "index.html", NULL);
    g_file_get_contents(file, &body, &len, NULL);
  }
  const char* mime = g_str_has_suffix(file, ".js")      ? "text/javascript"
                     : g_str_has_suffix(file, ".css")   ? "text/css"
                     : g_str_has_suffix(file, ".woff2") ? "font/woff2"
                     : g_str_has_suffix(file, ".svg")   ? "image/svg+xml"
                                                        : "text/html";
  /* The stream takes over the buffer and frees it with g_free, so even an empty body has to be a
     heap copy. */
  GInputStream* s =
      g_memory_input_stream_new_from_data(body ? body : g_strdup(""), body ? (gssize)len : 0, g_free);
  webkit_uri_scheme_request_finish(req, s, body ? (gint64)len : 0, mime);
  g_object_unref(s);
  g_free(file);
}

static gboolean quit_later(gpointer app) {
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_REMOVE;
}

static void on_message(WebKitUserContentManager* m, WebKitJavascriptResult* r, gpointer app) {
  (void)m;
  (void)r;
  struct timeval tv;
  gettimeofday(&tv, NULL);
  char* path = g_build_filename(out, "answered", NULL);
  char text[32];
  /* Wall-clock milliseconds since the epoch: 12 s and 345678 us give 12000 + 345 = 12345. */
  snprintf(text, sizeof text, "%lld\n", (long long)tv.tv_sec * 1000 + tv.tv_usec / 1000);
  g_file_set_contents(path, text, -1, NULL);
  g_free(path);
  g_timeout_add(2500, quit_later, app);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent ev, gpointer data) {
  (void)data;
  /* load-changed fires at several stages of one load; only the final stage posts the message. */
  if (ev == WEBKIT_LOAD_FINISHED)
    webkit_web_view_evaluate_javascript(view, "window.webkit.messageHandlers.bench.postMessage(1)", -1, NULL,
                                        NULL, NULL, NULL, NULL);
}

static void activate(GtkApplication* app, gpointer data) {
  (void)data;
  /* The scheme has to be registered before the load below, which reaches serve through it. */
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bench", serve, NULL, NULL);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(webkit_web_context_get_default());
  webkit_security_manager_register_uri_scheme_as_secure(sec, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "bench");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  /* The signal detail, the registered handler name and the name in on_load's script must be the
     same, or no message arrives. Connecting before registering leaves no gap in which a message
     could go unheard. */
  g_signal_connect(ucm, "script-message-received::bench", G_CALLBACK(on_message), app);
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  GtkWidget* win = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(win), 1280, 832);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, NULL));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  gtk_container_add(GTK_CONTAINER(win), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://app/index.html");
  gtk_widget_show_all(win);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  dist = argv[1];
  out = argv[2];
  /* Without the non-unique flag a second run would pass its activation to the instance already
     running and exit. */
  GtkApplication* app = gtk_application_new("app.vextorin.benchwindow", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
  /* Only the program name is passed on: GApplication would take the two directories for files to
     open, which this application does not handle. */
  char* args[] = {argv[0], NULL};
  return g_application_run(G_APPLICATION(app), 1, args);
}
