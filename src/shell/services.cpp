// The shell's own services the page may reach (after the access check):
// application information, the launch URLs, read-only window facts, the
// link opener and process exit. Granted operations not offered by this
// shell answer that they are not available.
#include "shell.hpp"

namespace vx::shell {

std::string shell_service_call(const std::string& op, const Json& args, bool* ok) {
  Shell& s = shell();
  *ok = true;
  const auto& c = s.config;
  if (op == "app:name") return dump_json(Json(c.product_name));
  if (op == "app:version") return dump_json(Json(c.version));
  if (op == "app:identifier") return dump_json(Json(c.identifier));
  if (op == "deep_link:get_current") return dump_json(Json(s.launch_urls));
  if (op == "window:title") return dump_json(Json(gtk_window_get_title(s.window) ? gtk_window_get_title(s.window) : ""));
  if (op == "window:inner_size") {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(s.view), &a);
    return dump_json(Json{{"width", a.width}, {"height", a.height}});
  }
  if (op == "opener:open_url") {
    std::string url = args.contains("url") && args["url"].is_string() ? args["url"].get<std::string>() : "";
    if (!config::opener_allows(url)) {
      *ok = false;
      return "Not allowed to open this URL: only http, https, mailto and tel links open";
    }
    GError* err = nullptr;
    if (!gtk_show_uri_on_window(s.window, url.c_str(), GDK_CURRENT_TIME, &err)) {
      *ok = false;
      std::string text = err ? err->message : "the URL could not be opened";
      if (err) g_error_free(err);
      return text;
    }
    return "null";
  }
  if (op == "process:exit") {
    post_to_gtk_thread([] { g_application_quit(G_APPLICATION(shell().gtk_app)); });
    return "null";
  }
  *ok = false;
  return "Command " + op + " is not available in this shell";
}

}  // namespace vx::shell
