// The page is the window's one document. The web view's own menu offers no
// navigation (back, forward, stop, reload), only the page's editing items.
// If the document is replaced all the same (a reload, a crashed web process),
// what the old one started through the command channel is ended before the
// new one's calls run (see document_calls.hpp; the user is told when some of
// it did not end in time); a crashed page is loaded again and the user is told.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document_calls.hpp"
#include "shell.hpp"
#include "texts.hpp"

namespace vx::shell {

namespace {

void show_notice(const char* text);

DocumentCalls& calls() {
  static auto* c = new DocumentCalls(  // lives until the process ends
      *shell().dispatcher, post_to_gtk_thread,
      [](std::chrono::milliseconds after, std::function<void()> fn) {
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(after.count()),
            +[](gpointer p) -> gboolean {
              (*static_cast<std::function<void()>*>(p))();
              return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(fn)),
            +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
      },
      [](const std::vector<std::string>& left) {
        std::string names;
        for (const auto& n : left) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr,
                     "vextorin: the replaced page's %s had not ended after %lld ms; the new page goes on\n",
                     names.c_str(), static_cast<long long>(DocumentCalls::kEndingBound.count()));
        show_notice(current_texts().page_work_late);
      });
  return *c;
}

// Editing, spelling and input items: what a text field or a selection needs.
bool offered(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

// The item's words in the page's language: WebKit names its items in the
// desktop's. Null where WebKit's own words stay (a spelling guess is a word).
const char* label_for(WebKitContextMenuAction action) {
  const ShellTexts& t = current_texts();
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return t.copy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return t.cut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return t.paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return t.paste_plain;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return t.delete_text;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return t.select_all;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return t.copy_link;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return t.copy_image;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return t.input_methods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      return t.insert_unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return t.insert_emoji;
    default:
      return nullptr;
  }
}

// The same item under the page's words (a new reference).
WebKitContextMenuItem* in_page_language(WebKitContextMenuItem* item) {
  auto action = webkit_context_menu_item_get_stock_action(item);
  const char* label = label_for(action);
  if (!label) return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item));
  if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item)) {
    // A submenu has one parent item: it moves to the renamed one.
    g_object_ref(sub);
    webkit_context_menu_item_set_submenu(item, nullptr);
    WebKitContextMenuItem* renamed = webkit_context_menu_item_new_with_submenu(label, sub);
    g_object_unref(sub);
    return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(renamed));
  }
  return WEBKIT_CONTEXT_MENU_ITEM(
      g_object_ref_sink(webkit_context_menu_item_new_from_stock_action_with_label(action, label)));
}

// Whether the press that opens the menu was on a terminal: the page says so
// as it handles the press, before WebKit asks for the menu (the same
// channel, in order).
bool menu_on_terminal = false;

constexpr const char* kMenuPlaceScript =
    "(() => { const h = window.webkit && window.webkit.messageHandlers.vxMenuPlace; if (!h) return;"
    " addEventListener('contextmenu', (e) => h.postMessage(!!(e.target instanceof Element &&"
    " e.target.closest('.xterm'))), true); })();";

void on_menu_place(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
  menu_on_terminal = jsc_value_to_boolean(webkit_javascript_result_get_js_value(r));
}

// A terminal's text is the terminal's own, not the page's: it selects all
// of it itself (TerminalPane).
constexpr const char* kSelectAllScript = R"js(
document.dispatchEvent(new Event("vx-terminal-select-all"));
)js";

void select_all_in_terminal(GSimpleAction*, GVariant*, gpointer view) {
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kSelectAllScript, -1, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A terminal takes copying and pasting, nothing that edits text in place
// (cut, delete, emoji, control characters: its text is the device's).
void terminal_menu(WebKitWebView* view, WebKitContextMenu* menu) {
  const ShellTexts& t = current_texts();
  webkit_context_menu_remove_all(menu);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                       WEBKIT_CONTEXT_MENU_ACTION_COPY, t.copy));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                       WEBKIT_CONTEXT_MENU_ACTION_PASTE, t.paste));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  GSimpleAction* all = g_simple_action_new("terminal-select-all", nullptr);
  g_signal_connect(all, "activate", G_CALLBACK(select_all_in_terminal), view);
  webkit_context_menu_append(menu,
                             webkit_context_menu_item_new_from_gaction(G_ACTION(all), t.select_all, nullptr));
  g_object_unref(all);
}

// Keeps the offered items (separators only between kept ones), in the
// page's language; with none left no menu shows at all.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  if (std::exchange(menu_on_terminal, false)) {
    terminal_menu(view, menu);
    return FALSE;
  }
  std::vector<WebKitContextMenuItem*> kept;
  auto last_is_separator = [&] {
    return !kept.empty() && webkit_context_menu_item_is_separator(kept.back());
  };
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    bool keep = webkit_context_menu_item_is_separator(item)
                    ? !kept.empty() && !last_is_separator()
                    : offered(webkit_context_menu_item_get_stock_action(item));
    if (keep)
      kept.push_back(webkit_context_menu_item_is_separator(item)
                         ? WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item))
                         : in_page_language(item));
  }
  if (last_is_separator()) {
    g_object_unref(kept.back());
    kept.pop_back();
  }
  webkit_context_menu_remove_all(menu);
  for (auto* item : kept) {
    webkit_context_menu_append(menu, item);
    g_object_unref(item);
  }
  return kept.empty();
}

bool crashed = false;         // the page is being loaded again after a crash
gint64 last_crash = 0;        // when (monotonic microseconds)
GtkWidget* notice = nullptr;  // the shown notice, if any
GtkWidget* notice_label = nullptr;

// Above the page, below the menu bar, until the user closes it; it takes no
// keys. A second notice while one shows joins it.
void show_notice(const char* text) {
  if (notice) {
    if (std::string(gtk_label_get_text(GTK_LABEL(notice_label))).find(text) != std::string::npos) return;
    std::string both = std::string(gtk_label_get_text(GTK_LABEL(notice_label))) + "\n" + text;
    gtk_label_set_text(GTK_LABEL(notice_label), both.c_str());
    return;
  }
  WebKitWebView* view = shell().view;
  GtkWidget* box = view ? gtk_widget_get_parent(GTK_WIDGET(view)) : nullptr;
  if (!GTK_IS_BOX(box)) return;
  notice = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(notice), GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice), TRUE);
  notice_label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(notice_label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(notice_label), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice))), notice_label);
  g_signal_connect(notice, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  g_signal_connect(notice, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     notice = nullptr;
                     notice_label = nullptr;
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(box), notice, FALSE, FALSE, 0);
  GValue at = G_VALUE_INIT;
  g_value_init(&at, G_TYPE_INT);
  gtk_container_child_get_property(GTK_CONTAINER(box), GTK_WIDGET(view), "position", &at);
  gtk_box_reorder_child(GTK_BOX(box), notice, g_value_get_int(&at));
  g_value_unset(&at);
  gtk_widget_show_all(notice);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // A new document: nothing the old one started may outlive it, nor wait for it.
  if (event == WEBKIT_LOAD_COMMITTED) {
    calls().replace();
    forget_page_streams();
  }
  if (event == WEBKIT_LOAD_FINISHED && crashed) {
    crashed = false;
    show_notice(current_texts().page_reloaded);
  }
}

gboolean reload_page(gpointer view) {
  webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
  return G_SOURCE_REMOVE;
}

// A page that fails again at once is loaded after a pause, not in a tight loop.
constexpr gint64 kQuickCrashMicros = 10 * G_USEC_PER_SEC;
constexpr guint kPauseBeforeReloadMs = 3000;

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "vextorin: the page's web process ended (%s); loading the page again\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed");
  calls().replace();
  forget_page_streams();
  crashed = true;
  gint64 now = g_get_monotonic_time();
  bool again = last_crash != 0 && now - last_crash < kQuickCrashMicros;
  last_crash = now;
  g_timeout_add(again ? kPauseBeforeReloadMs : 0, reload_page, view);
}

}  // namespace

void install_document_guard(WebKitWebView* view) {
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(ucm, "script-message-received::vxMenuPlace", G_CALLBACK(on_menu_place), nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, "vxMenuPlace");
  WebKitUserScript* place =
      webkit_user_script_new(kMenuPlaceScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, place);
  webkit_user_script_unref(place);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

void dispatch_page_call(CommandCall call) { calls().dispatch(std::move(call)); }

std::string shown_notice() { return notice_label ? gtk_label_get_text(GTK_LABEL(notice_label)) : ""; }

}  // namespace vx::shell
