// The web view's drawing path for this machine: a throwaway GL context tells
// which renderer GL has; a software one (or none) paints faster without
// compositing on the CPU, a GPU keeps acceleration.
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include "rendering.hpp"
#include "shell.hpp"

namespace vx::shell {

namespace {

RenderChoice chosen;

// The renderer's name, or nullopt when GDK cannot make a GL context here.
// The context lives on a hidden window of its own, destroyed after: GDK
// keeps a GL paint context on any window one is made for and from then on
// paints that window through GL, which costs the window's process and the X
// server a full frame per change where GL renders in software.
std::optional<std::string> gl_renderer(GdkScreen* screen) {
  GdkWindowAttr attr{};
  attr.window_type = GDK_WINDOW_TEMP;  // never mapped, no window manager involved
  attr.wclass = GDK_INPUT_OUTPUT;
  attr.x = -10;
  attr.y = -10;
  attr.width = 1;
  attr.height = 1;
  GdkWindow* probe = gdk_window_new(gdk_screen_get_root_window(screen), &attr, GDK_WA_X | GDK_WA_Y);
  if (!probe) return std::nullopt;
  GError* err = nullptr;
  GdkGLContext* ctx = gdk_window_create_gl_context(probe, &err);
  std::optional<std::string> out;
  if (ctx && gdk_gl_context_realize(ctx, &err)) {
    gdk_gl_context_make_current(ctx);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    out = name ? name : "";
    gdk_gl_context_clear_current();
  }
  if (err) g_error_free(err);
  if (ctx) g_object_unref(ctx);
  gdk_window_destroy(probe);
  return out;
}

// Composited, the view leaves part of what a closed menu or dialog covered
// unpainted where no compositor keeps the window's pixels: the whole window
// is drawn again once another of our windows goes.
gboolean redraw_after_unmap(GSignalInvocationHint*, guint, const GValue* params, gpointer main_window) {
  auto* gone = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  auto* main = static_cast<GtkWidget*>(main_window);
  if (gone != main && GTK_IS_WINDOW(gone) && gtk_widget_get_mapped(main)) gtk_widget_queue_draw(main);
  return TRUE;  // stays hooked
}

}  // namespace

void choose_view_rendering(GtkWidget* window, WebKitSettings* settings) {
  const char* requested = std::getenv(kRenderingVariable);
  std::optional<std::string> renderer;
  // Asked for outright: no probe.
  if (!requested || (g_ascii_strcasecmp(requested, "gpu") != 0 && g_ascii_strcasecmp(requested, "cpu") != 0))
    renderer = gl_renderer(gtk_widget_get_screen(window));
  chosen = choose_rendering(requested ? std::optional<std::string_view>(requested) : std::nullopt,
                            renderer ? std::optional<std::string_view>(*renderer) : std::nullopt);
  if (chosen.path == RenderPath::cpu)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  else
    g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, redraw_after_unmap, window,
                               nullptr);
  std::fprintf(stderr, "vextorin: the page is drawn on the %s (%s)\n", render_path_name(chosen.path),
               chosen.reason.c_str());
}

const RenderChoice& view_rendering() { return chosen; }

}  // namespace vx::shell
