// The web view's drawing path for this machine: a throwaway GL context on
// the window tells which renderer GL has; a software one (or none) paints
// faster without compositing on the CPU, a GPU keeps acceleration.
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include "rendering.hpp"
#include "shell.hpp"

namespace vx::shell {

namespace {

RenderChoice chosen;

// The renderer's name, or nullopt when GDK cannot make a GL context here.
std::optional<std::string> gl_renderer(GdkWindow* window) {
  GError* err = nullptr;
  GdkGLContext* ctx = window ? gdk_window_create_gl_context(window, &err) : nullptr;
  if (!ctx || !gdk_gl_context_realize(ctx, &err)) {
    if (err) g_error_free(err);
    if (ctx) g_object_unref(ctx);
    return std::nullopt;
  }
  gdk_gl_context_make_current(ctx);
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string out = name ? name : "";
  gdk_gl_context_clear_current();
  g_object_unref(ctx);
  return out;
}

}  // namespace

void choose_view_rendering(GtkWidget* window, WebKitSettings* settings) {
  const char* requested = std::getenv(kRenderingVariable);
  std::optional<std::string> renderer;
  // Asked for outright: no probe.
  if (!requested ||
      (g_ascii_strcasecmp(requested, "gpu") != 0 && g_ascii_strcasecmp(requested, "cpu") != 0)) {
    gtk_widget_realize(window);
    renderer = gl_renderer(gtk_widget_get_window(window));
  }
  chosen = choose_rendering(requested ? std::optional<std::string_view>(requested) : std::nullopt,
                            renderer ? std::optional<std::string_view>(*renderer) : std::nullopt);
  if (chosen.path == RenderPath::cpu)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  std::fprintf(stderr, "vextorin: the page is drawn on the %s (%s)\n", render_path_name(chosen.path),
               chosen.reason.c_str());
}

const RenderChoice& view_rendering() { return chosen; }

}  // namespace vx::shell
