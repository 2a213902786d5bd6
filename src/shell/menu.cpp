// The application menu in its Linux form: File (Close Window, Quit), Edit
// (the page's editing commands) and Help (About). Ctrl+Q, Ctrl+W and F10
// (the menu bar) act only when the page leaves the key unhandled, so a
// terminal in the page still receives them; the edit shortcuts are the web
// view's own.
#include "shell.hpp"
#include "texts.hpp"

namespace vx::shell {

namespace {

void show_about() {
  Shell& s = shell();
  GdkPixbuf* logo = window_icon();
  GtkWidget* d = gtk_about_dialog_new();
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(d);
  gtk_about_dialog_set_program_name(about, s.config.product_name.c_str());
  gtk_about_dialog_set_version(about, s.config.version.c_str());
  // GTK 3's dialog has no details area: how the page is drawn goes under the comments.
  const RenderChoice& drawn = view_rendering();
  std::string comments =
      std::string(current_texts().about_comments) + "\n\n" +
      (drawn.path == RenderPath::cpu ? current_texts().drawn_on_cpu : current_texts().drawn_on_gpu) + "\n" +
      drawn.reason;
  gtk_about_dialog_set_comments(about, comments.c_str());
  if (logo) {
    gtk_about_dialog_set_logo(about, logo);
    g_object_unref(logo);
  }
  // The licences of what the program bundles and compiles in (the package's
  // copyright file, embedded), behind the dialog's License button.
  if (s.config.assets) {
    if (auto notices = s.config.assets->get("/third-party-notices.txt")) {
      gtk_about_dialog_set_license(about, notices->c_str());
      gtk_about_dialog_set_wrap_license(about, FALSE);
    }
  }
  // Goes with the window: closing the window ends the program.
  gtk_window_set_transient_for(GTK_WINDOW(d), s.window);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(d), TRUE);
  g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(d);
}

void editing(const char* command) {
  if (shell().view) webkit_web_view_execute_editing_command(shell().view, command);
}

void quit() { request_quit(); }

void close_window() {
  if (shell().window) gtk_window_close(shell().window);
}

struct Entry {
  const char* action;
  void (*run)();
};

const Entry kEntries[] = {
    {"quit", quit},
    {"close", close_window},
    {"about", show_about},
    {"undo", [] { editing(WEBKIT_EDITING_COMMAND_UNDO); }},
    {"redo", [] { editing(WEBKIT_EDITING_COMMAND_REDO); }},
    {"cut", [] { editing(WEBKIT_EDITING_COMMAND_CUT); }},
    {"copy", [] { editing(WEBKIT_EDITING_COMMAND_COPY); }},
    {"paste", [] { editing(WEBKIT_EDITING_COMMAND_PASTE); }},
    {"select-all", [] { editing(WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
};

GMenu* section(std::initializer_list<std::pair<const char*, const char*>> items) {
  GMenu* m = g_menu_new();
  for (auto [label, action] : items) g_menu_append(m, label, action);
  return m;
}

void add_submenu(GMenu* bar, const char* label, std::initializer_list<GMenu*> sections) {
  GMenu* sub = g_menu_new();
  for (GMenu* s : sections) {
    g_menu_append_section(sub, nullptr, G_MENU_MODEL(s));
    g_object_unref(s);
  }
  g_menu_append_submenu(bar, label, G_MENU_MODEL(sub));
  g_object_unref(sub);
}

// The one model the window's menu bar shows. The window takes the
// application's model once, when it is shown, so a change of language
// refills this model rather than setting a new one.
GMenu* menu_bar = nullptr;

// Runs after the web view: only keys the page did not handle arrive here.
gboolean on_unhandled_key(GtkWidget*, GdkEventKey* ev, gpointer) {
  auto mods = ev->state & gtk_accelerator_get_default_mod_mask();
  // F10 opens the menu bar where the page leaves it alone (a live terminal sends it to its device).
  if (mods == 0 && ev->keyval == GDK_KEY_F10 && shell().menu_bar) {
    gtk_menu_shell_select_first(GTK_MENU_SHELL(shell().menu_bar), FALSE);
    return TRUE;
  }
  if (mods != GDK_CONTROL_MASK) return FALSE;
  switch (gdk_keyval_to_lower(ev->keyval)) {
    case GDK_KEY_q:
      quit();
      return TRUE;
    case GDK_KEY_w:
      close_window();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_app_menu() {
  Shell& s = shell();
  for (const auto& e : kEntries) {
    GSimpleAction* a = g_simple_action_new(e.action, nullptr);
    g_signal_connect(a, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer run) {
                       reinterpret_cast<void (*)()>(run)();
                     }),
                     reinterpret_cast<gpointer>(e.run));
    g_action_map_add_action(G_ACTION_MAP(s.gtk_app), G_ACTION(a));
    g_object_unref(a);
  }
  build_app_menu();
  // F10 is the page's first (a terminal program may want it); the menu bar
  // takes it only when the page leaves it unhandled (on_unhandled_key).
  g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr);
}

void build_app_menu() {
  const ShellTexts& t = current_texts();
  const bool first = menu_bar == nullptr;
  if (first) menu_bar = g_menu_new();
  GMenu* bar = menu_bar;
  g_menu_remove_all(bar);
  add_submenu(bar, t.file, {section({{t.close_window, "app.close"}}), section({{t.quit, "app.quit"}})});
  add_submenu(bar, t.edit,
              {section({{t.undo, "app.undo"}, {t.redo, "app.redo"}}),
               section({{t.cut, "app.cut"}, {t.copy, "app.copy"}, {t.paste, "app.paste"}}),
               section({{t.select_all, "app.select-all"}})});
  add_submenu(bar, t.help, {section({{t.about, "app.about"}})});
  if (first) gtk_application_set_menubar(shell().gtk_app, G_MENU_MODEL(bar));
}

void install_window_keys(WebKitWebView* view) {
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key), nullptr);
}

}  // namespace vx::shell
