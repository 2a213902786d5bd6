/*
 * Carries work from any thread to the GTK main loop and tells callers whether they are already on
 * it. Posted functions are moved to the heap, run once as a main-loop source, then deleted.
 */
#include "shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vx::shell {

namespace {
const std::thread::id gtk_thread_id = std::this_thread::get_id();  // static init runs on main

gboolean run_fn(gpointer p) {
  auto* fn = static_cast<std::function<void()>*>(p);
  (*fn)();
  return G_SOURCE_REMOVE;
}
void free_fn(gpointer p) { delete static_cast<std::function<void()>*>(p); }
}  // namespace

Shell& shell() {
  static Shell* s = new Shell();  // lives until the process ends
  return *s;
}

bool is_gtk_thread() { return std::this_thread::get_id() == gtk_thread_id; }

void require_gtk_thread(const char* function, const char* file, int line) {
#ifdef VX_TEST_SETTINGS
  if (is_gtk_thread()) return;
  std::fprintf(stderr, "vextorin: %s (%s:%d) ran off the GTK thread\n", function, file, line);
  std::abort();
#else
  (void)function;
  (void)file;
  (void)line;
#endif
}

// On the GTK thread this runs at once, ahead of work already posted.
void on_gtk_thread(std::function<void()> fn) {
  if (is_gtk_thread()) {
    fn();
    return;
  }
  post_to_gtk_thread(std::move(fn));
}

void post_to_gtk_thread(std::function<void()> fn) {
  // GLib calls free_fn even when the source is removed unrun, so whatever the function captured is
  // still released.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_fn, new std::function<void()>(std::move(fn)), free_fn);
}

}  // namespace vx::shell
