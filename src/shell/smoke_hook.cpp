// Test builds only (vextorin-smoke): once the page has loaded, run the
// script named by VEXTORIN_SMOKE_SCRIPT in the page (it talks to the back
// end through the same bridge), write what it returns and a screenshot to
// VEXTORIN_SMOKE_OUT, note the title, folder and buttons of the save dialog
// the page left open and the menu bar's labels, cancel the dialog, then quit and close the window through
// their questions, noting in close.txt what each asked. The script may hide
// and show the window meanwhile.
// With VEXTORIN_SMOKE_RIG naming a folder instead, the page stays open for a
// driver outside (tests/shell/rig.py): each script it drops there as N.js is
// run in the page in turn and answered as N.json; a script that is only
// "snapshot" answers with N.png, the page as drawn.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairo.h>

#include "shell.hpp"

namespace vx::shell {

namespace {

std::string out_dir() {
  const char* d = std::getenv("VEXTORIN_SMOKE_OUT");
  return d ? d : ".";
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::trunc);
  f << text;
}

// The window's open question, if any, and its detail text.
GtkDialog* open_question(std::string& detail) {
  GtkDialog* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    found = GTK_DIALOG(l->data);
    char* text = nullptr;
    g_object_get(l->data, "secondary-text", &text, nullptr);
    detail = text ? text : "";
    g_free(text);
  }
  g_list_free(all);
  return found;
}

void append_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::app);
  f << text;
}

// Closing asks too; the window sends its close request from an idle turn,
// so the question is looked for a few times. Accepting ends the program.
gboolean answer_close(gpointer) {
  static int looks = 0;
  std::string detail;
  GtkDialog* q = open_question(detail);
  if (!q && ++looks < 50) return G_SOURCE_CONTINUE;
  append_file(out_dir() + "/close.txt", "close: " + (q ? detail : "none") + "\n");
  if (q) gtk_dialog_response(q, GTK_RESPONSE_ACCEPT);
  return G_SOURCE_REMOVE;
}

gboolean close_after_cancel(gpointer) {
  g_action_group_activate_action(G_ACTION_GROUP(shell().gtk_app), "close", nullptr);
  g_timeout_add(100, answer_close, nullptr);
  return G_SOURCE_REMOVE;
}

void ask_on_quit() {
  g_action_group_activate_action(G_ACTION_GROUP(shell().gtk_app), "quit", nullptr);
  std::string detail;
  GtkDialog* q = open_question(detail);
  append_file(out_dir() + "/close.txt", "quit: " + (q ? detail : "none") + "\n");
  if (!q) return;  // quitting already
  // Cancel keeps the program: the close below still finds it running.
  gtk_dialog_response(q, GTK_RESPONSE_CANCEL);
  g_timeout_add(300, close_after_cancel, nullptr);
}

// The menu bar the window shows (not its model), found among the window's
// own children.
GtkWidget* shown_menu_bar(GtkWidget* w) {
  if (GTK_IS_MENU_BAR(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(w),
      +[](GtkWidget* child, gpointer out) {
        auto* f = static_cast<GtkWidget**>(out);
        if (!*f) *f = shown_menu_bar(child);
      },
      &found);
  return found;
}

// The labels of a menu shell's items, space-separated (separators left out).
std::string item_labels(GtkWidget* menu) {
  std::string out;
  GList* items = menu ? gtk_container_get_children(GTK_CONTAINER(menu)) : nullptr;
  for (GList* l = items; l; l = l->next) {
    const char* label = GTK_IS_MENU_ITEM(l->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)) : nullptr;
    if (label && *label) out += (out.empty() ? "" : " ") + std::string(label);
  }
  g_list_free(items);
  return out;
}

// The shown menu bar's top labels, then the items of its first menu.
std::string menu_labels() {
  GtkWidget* bar = shell().window ? shown_menu_bar(GTK_WIDGET(shell().window)) : nullptr;
  if (!bar) return "no menu bar";
  std::string out = item_labels(bar);
  GList* top = gtk_container_get_children(GTK_CONTAINER(bar));
  if (top && GTK_IS_MENU_ITEM(top->data))
    out += "\n" + item_labels(gtk_menu_item_get_submenu(GTK_MENU_ITEM(top->data)));
  g_list_free(top);
  return out;
}

// Every label under `w`, internal children included, one a line.
void collect_labels(GtkWidget* w, std::string& out) {
  if (GTK_IS_LABEL(w) && gtk_widget_get_visible(w))
    out += std::string(gtk_label_get_text(GTK_LABEL(w))) + "\n";
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w),
        +[](GtkWidget* child, gpointer o) { collect_labels(child, *static_cast<std::string*>(o)); }, &out);
}

template <class Pred>
GtkWidget* find_widget(GtkWidget* w, Pred pred) {
  if (pred(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* kids = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(w),
      +[](GtkWidget* child, gpointer l) {
        *static_cast<GList**>(l) = g_list_append(*static_cast<GList**>(l), child);
      },
      &kids);
  GtkWidget* found = nullptr;
  for (GList* l = kids; l && !found; l = l->next) found = find_widget(GTK_WIDGET(l->data), pred);
  g_list_free(kids);
  return found;
}

// What the file chooser shows as GTK writes it: the list's column titles,
// each row's cells as drawn, and the places sidebar's labels.
std::string chooser_texts(GtkWidget* chooser) {
  std::string out;
  GtkWidget* view =
      find_widget(chooser, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) && gtk_widget_get_visible(w); });
  if (view) {
    GtkTreeView* tv = GTK_TREE_VIEW(view);
    out += "columns:";
    for (int i = 0; GtkTreeViewColumn* c = gtk_tree_view_get_column(tv, i); ++i)
      if (gtk_tree_view_column_get_visible(c)) {
        const char* title = gtk_tree_view_column_get_title(c);
        out += std::string(" | ") + (title ? title : "");
      }
    out += "\n";
    GtkTreeModel* model = gtk_tree_view_get_model(tv);
    GtkTreeIter it;
    for (bool ok = model && gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
      out += "row:";
      for (int i = 0; GtkTreeViewColumn* c = gtk_tree_view_get_column(tv, i); ++i) {
        if (!gtk_tree_view_column_get_visible(c)) continue;
        gtk_tree_view_column_cell_set_cell_data(c, model, &it, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c));
        for (GList* l = cells; l; l = l->next) {
          if (!GTK_IS_CELL_RENDERER_TEXT(l->data)) continue;
          char* text = nullptr;
          g_object_get(l->data, "text", &text, nullptr);
          out += std::string(" | ") + (text ? text : "");
          g_free(text);
        }
        g_list_free(cells);
      }
      out += "\n";
    }
  }
  GtkWidget* places = find_widget(chooser, [](GtkWidget* w) { return GTK_IS_PLACES_SIDEBAR(w); });
  std::string labels;
  if (places) collect_labels(places, labels);
  for (std::size_t at = 0, nl; (nl = labels.find('\n', at)) != std::string::npos; at = nl + 1)
    out += "place: " + labels.substr(at, nl - at) + "\n";
  return out;
}

// The page left a save dialog open: its title goes to save-title.txt, then
// it is cancelled.
gboolean cancel_save_dialog(gpointer) {
  static int looks = 0;
  GtkWindow* chooser = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      chooser = GTK_WINDOW(l->data);
  g_list_free(all);
  if (!chooser && ++looks < 50) return G_SOURCE_CONTINUE;
  const char* title = chooser ? gtk_window_get_title(chooser) : nullptr;
  write_file(out_dir() + "/save-title.txt", title ? title : "none");
  char* folder = chooser ? gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser)) : nullptr;
  write_file(out_dir() + "/save-folder.txt", folder ? folder : "none");
  g_free(folder);
  std::string buttons;
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
    GtkWidget* b = chooser ? gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), response) : nullptr;
    const char* label = b && GTK_IS_BUTTON(b) ? gtk_button_get_label(GTK_BUTTON(b)) : nullptr;
    buttons += std::string(buttons.empty() ? "" : " ") + (label ? label : "none");
  }
  write_file(out_dir() + "/save-buttons.txt", buttons);
  // What GTK builds later (the sidebar again after a resize, the list's
  // rows once read) is in the page's language too.
  if (chooser) {
    int w = 0, h = 0;
    gtk_window_get_size(chooser, &w, &h);
    gtk_window_resize(chooser, w + 160, h + 90);
    for (int i = 0; i < 40; ++i) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      g_usleep(50000);
    }
    write_file(out_dir() + "/chooser.txt", chooser_texts(GTK_WIDGET(chooser)));
  }
  write_file(out_dir() + "/menu.txt", menu_labels());
  if (chooser) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ask_on_quit();
  return G_SOURCE_REMOVE;
}

void finish(int status) {
  write_file(out_dir() + "/done", std::to_string(status) + "\n");
  g_timeout_add(100, cancel_save_dialog, nullptr);
}

void on_snapshot(GObject* view, GAsyncResult* res, gpointer) {
  GError* err = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &err);
  if (surface) {
    cairo_surface_write_to_png(surface, (out_dir() + "/screenshot.png").c_str());
    cairo_surface_destroy(surface);
  } else {
    write_file(out_dir() + "/screenshot.err", err ? err->message : "no snapshot");
  }
  if (err) g_error_free(err);
  finish(0);
}

void on_script_done(GObject* view, GAsyncResult* res, gpointer) {
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &err);
  if (v) {
    char* json = jsc_value_to_json(v, 0);
    write_file(out_dir() + "/result.json", json ? json : "null");
    g_free(json);
    g_object_unref(v);
  } else {
    write_file(out_dir() + "/result.json",
               std::string("{\"scriptError\":") + dump_json(Json(err ? err->message : "unknown")) + "}");
  }
  if (err) g_error_free(err);
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, nullptr);
}

// The driver's requests, one at a time: N.js in, N.json (written whole, then
// renamed) or N.png out.
struct Rig {
  std::string dir;
  WebKitWebView* view = nullptr;
  int next = 1;
  bool busy = false;
};
Rig rig;

void rig_answer(const std::string& json) {
  const std::string base = rig.dir + "/" + std::to_string(rig.next);
  write_file(base + ".part", json);
  std::filesystem::rename(base + ".part", base + ".json");
  ++rig.next;
  rig.busy = false;
}

void rig_script_done(GObject* view, GAsyncResult* res, gpointer) {
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &err);
  std::string json;
  if (v) {
    char* text = jsc_value_is_undefined(v) ? nullptr : jsc_value_to_json(v, 0);
    json = std::string("{\"ok\":") + (text ? text : "null") + "}";
    g_free(text);
    g_object_unref(v);
  } else {
    json = std::string("{\"error\":") + dump_json(Json(err ? err->message : "unknown")) + "}";
  }
  if (err) g_error_free(err);
  rig_answer(json);
}

void rig_snapshot_done(GObject* view, GAsyncResult* res, gpointer) {
  GError* err = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &err);
  if (surface) {
    cairo_surface_write_to_png(surface, (rig.dir + "/" + std::to_string(rig.next) + ".png").c_str());
    cairo_surface_destroy(surface);
  }
  rig_answer(surface
                 ? "{\"ok\":true}"
                 : std::string("{\"error\":") + dump_json(Json(err ? err->message : "no snapshot")) + "}");
  if (err) g_error_free(err);
}

gboolean rig_poll(gpointer) {
  if (rig.busy) return G_SOURCE_CONTINUE;
  const std::string path = rig.dir + "/" + std::to_string(rig.next) + ".js";
  std::ifstream f(path);
  if (!f) return G_SOURCE_CONTINUE;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string body = ss.str();
  // The driver writes N.js under another name and renames it: what is read is whole.
  rig.busy = true;
  if (body == "snapshot")
    webkit_web_view_get_snapshot(rig.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                 nullptr, rig_snapshot_done, nullptr);
  else
    webkit_web_view_call_async_javascript_function(rig.view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, rig_script_done, nullptr);
  return G_SOURCE_CONTINUE;
}

// The items of the popup menus on screen, one menu a line ("" when none).
std::string shown_menus() {
  std::string out;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    if (!gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
    GtkWidget* menu = find_widget(GTK_WIDGET(l->data), [](GtkWidget* w) { return GTK_IS_MENU(w); });
    if (menu) out += item_labels(menu) + "\n";
  }
  g_list_free(all);
  return out;
}

// The page's script hides and shows the window as a user minimising it would
// (window.webkit.messageHandlers.vxWindow.postMessage("hide" | "show")), and
// reads what the window shows beside the page: "menus" (the popup menus'
// items), "notice" (the notice above the page), "question" (the open
// question's detail, or null; "keep" answers it Cancel), "focus" (the type of the window's focused
// widget, or null).
gboolean on_window_request(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer) {
  char* text = jsc_value_to_string(value);
  std::string what = text ? text : "";
  g_free(text);
  GtkWidget* win = shell().window ? GTK_WIDGET(shell().window) : nullptr;
  if (win && what == "hide") gtk_widget_hide(win);
  if (win && what == "show") gtk_window_present(GTK_WINDOW(win));
  JSCContext* ctx = jsc_value_get_context(value);
  JSCValue* answer = nullptr;
  std::string detail;
  if (what == "menus") answer = jsc_value_new_string(ctx, shown_menus().c_str());
  if (what == "notice") answer = jsc_value_new_string(ctx, shown_notice().c_str());
  if (what == "question" && open_question(detail)) answer = jsc_value_new_string(ctx, detail.c_str());
  if (GtkDialog* q = what == "keep" ? open_question(detail) : nullptr)
    gtk_dialog_response(q, GTK_RESPONSE_CANCEL);
  if (GtkWidget* f = win ? gtk_window_get_focus(GTK_WINDOW(win)) : nullptr; what == "focus" && f)
    answer = jsc_value_new_string(ctx, G_OBJECT_TYPE_NAME(f));
  if (!answer) answer = jsc_value_new_null(ctx);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

// Records every policy violation of the page from its first script on.
void smoke_hook_add_scripts(WebKitUserContentManager* ucm) {
  WebKitUserScript* s = webkit_user_script_new(
      "window.__vxViolations = [];"
      "document.addEventListener('securitypolicyviolation',"
      " (e) => window.__vxViolations.push(e.violatedDirective + ' ' + e.blockedURI));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, s);
  webkit_user_script_unref(s);
  g_signal_connect(ucm, "script-message-with-reply-received::vxWindow", G_CALLBACK(on_window_request),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vxWindow", nullptr);
}

void smoke_hook_page_loaded(WebKitWebView* view) {
  static bool ran = false;
  if (const char* dir = std::getenv("VEXTORIN_SMOKE_RIG"); dir && !rig.view) {
    rig.dir = dir;
    rig.view = view;
    write_file(rig.dir + "/loaded", "");
    g_timeout_add(20, rig_poll, nullptr);
    return;
  }
  const char* script_path = std::getenv("VEXTORIN_SMOKE_SCRIPT");
  if (ran || !script_path) return;
  ran = true;
  std::ifstream f(script_path);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string body = ss.str();
  write_file(out_dir() + "/loaded", webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "");
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_script_done, nullptr);
}

}  // namespace vx::shell
