// Keys and clicks reach the page in the order the user made them. WebKit
// sends key events to the web process one at a time, each once the one
// before is handled, but pointer events go on a queue of their own: a click
// made right after a few quick keys would reach the page before them, and a
// button would act on a value still being typed, or a field take keys meant
// for the one before. So while keys are on their way to the page, input
// that acts (a button, a tap, a touchpad gesture, the wheel) and every event
// after it waits here, and goes on in order once the page says it has seen
// them. The page's word is a bound, not a promise:
// past kPatience without it the held events go on all the same.
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "answer_gate.hpp"
#include "key_ledger.hpp"
#include "shell.hpp"

#include <gdk/gdkx.h>  // last: Xlib's macros (None, Bool...) stay out of the headers above

namespace vx::shell {

namespace {

constexpr guint kPatienceMs = 1000;     // longest wait for the page's word
constexpr std::size_t kMaxHeld = 4096;  // more than anyone types or clicks in that time

struct InputOrder {
  WebKitWebView* view = nullptr;
  KeyLedger keys;  // presses handed to WebKit for the page, and how many it has handled
  std::deque<GdkEvent*> held;
  guint patience = 0;
  bool replaying = false;
};

InputOrder& io_state() {
  static InputOrder o;
  return o;
}

// A key the page leaves unhandled comes back through GTK for the window's
// own shortcuts: WebKit sends it again from its own message handling, never
// from the display's event source as the user's keys come.
bool from_the_display() {
  GSource* s = g_main_current_source();
  const char* name = s ? g_source_get_name(s) : nullptr;
  return name && g_str_has_prefix(name, "GDK");
}

bool keys_on_their_way() { return io_state().keys.on_their_way(); }

InputKind kind_of(const GdkEvent* e) {
  switch (e->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      return InputKind::key;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      return InputKind::button;
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      return InputKind::touch;
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
      return InputKind::touchpad_gesture;
    case GDK_SCROLL:
      return InputKind::scroll;
    case GDK_MOTION_NOTIFY:
      return InputKind::motion;
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
      return InputKind::crossing;
    default:
      return InputKind::other;
  }
}

void drain_held();

gboolean on_patience_over(gpointer) {
  InputOrder& o = io_state();
  o.patience = 0;
  // What waited goes on; the count stays the page's, so its late word is
  // still taken for the keys it is about, not for newer ones.
  std::deque<GdkEvent*> waiting;
  waiting.swap(o.held);
  o.replaying = true;
  for (GdkEvent* e : waiting) {
    if (o.view) gtk_widget_event(GTK_WIDGET(o.view), e);
    gdk_event_free(e);
  }
  o.replaying = false;
  drain_held();
  return G_SOURCE_REMOVE;
}

void restart_patience() {
  InputOrder& o = io_state();
  if (o.patience) g_source_remove(o.patience);
  o.patience = o.held.empty() ? 0 : g_timeout_add(kPatienceMs, on_patience_over, nullptr);
}

void hold_event(GdkEvent* e) {
  InputOrder& o = io_state();
  // Pointer motion while held: only where it ended matters.
  if (e->type == GDK_MOTION_NOTIFY && !o.held.empty() && o.held.back()->type == GDK_MOTION_NOTIFY) {
    gdk_event_free(o.held.back());
    o.held.pop_back();
  }
  o.held.push_back(gdk_event_copy(e));
  if (!o.patience) restart_patience();
  if (o.held.size() >= kMaxHeld) on_patience_over(nullptr);
}

// Hands the held events on in order, up to a button that must wait for
// keys still on their way.
void drain_held() {
  InputOrder& o = io_state();
  if (o.replaying) return;
  o.replaying = true;
  while (!o.held.empty()) {
    GdkEvent* e = o.held.front();
    if (acts(kind_of(e)) && keys_on_their_way()) break;
    o.held.pop_front();
    if (o.view) gtk_widget_event(GTK_WIDGET(o.view), e);
    gdk_event_free(e);
  }
  o.replaying = false;
  restart_patience();
}

// Keys down now, by hardware code, as the window's views and questions saw
// them; keys that a question saw pressed, held on after it went; and when
// the user last pressed a key or the pointer, by when it was made.
std::vector<guint16> keys_down;
SpentKeys spent;
std::optional<std::int64_t> last_press;

std::int64_t now_ms() { return g_get_monotonic_time() / 1000; }

// When the event was made (its display's stamp), not when it is handled.
std::int64_t made_at(const GdkEvent* e) { return event_time_ms(now_ms(), gdk_event_get_time(e)); }

void note_press(const GdkEvent* e) {
  std::int64_t at = made_at(e);
  last_press = last_press ? std::max(*last_press, at) : at;
}

bool contains(const std::vector<guint16>& v, guint16 k) {
  return std::find(v.begin(), v.end(), k) != v.end();
}

void note_key(const GdkEventKey* k) {
  if (k->type == GDK_KEY_PRESS) {
    if (!contains(keys_down, k->hardware_keycode)) keys_down.push_back(k->hardware_keycode);
  } else {
    std::erase(keys_down, k->hardware_keycode);
  }
}

// The keys the keyboard holds down now, where the display can tell (X: its
// key codes are GDK's hardware codes).
std::optional<std::vector<guint16>> keys_held_now(GtkWidget* w) {
  GdkDisplay* d = gtk_widget_get_display(w);
  if (!GDK_IS_X11_DISPLAY(d)) return std::nullopt;
  char map[32] = {};
  XQueryKeymap(GDK_DISPLAY_XDISPLAY(d), map);
  std::vector<guint16> down;
  for (int code = 0; code < 256; ++code)
    if (map[code / 8] & (1 << (code % 8))) down.push_back(static_cast<guint16>(code));
  return down;
}

bool is_tab(guint keyval) {
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

// Whether the key gives the safe answer: Escape, or its mnemonic. Enter and
// Space wait even on it: they are typed as text, and a question that shows
// under typing is not answered by it unseen.
bool answers_safely(GtkWidget* safe, const GdkEventKey* k) {
  if (k->keyval == GDK_KEY_Escape) return true;
  GtkWidget* label = safe ? gtk_bin_get_child(GTK_BIN(safe)) : nullptr;
  auto mods = k->state & gtk_accelerator_get_default_mod_mask();
  return mods == GDK_MOD1_MASK && label && GTK_IS_LABEL(label) &&
         gdk_keyval_to_lower(k->keyval) ==
             gdk_keyval_to_lower(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)));
}

struct QuestionGuard {
  AnswerGate gate;
  GtkWidget* question;
  GtkWidget* safe;                  // acts at once
  std::vector<GtkWidget*> answers;  // unavailable while the gate waits
  guint timer = 0;
  bool spent = false;
};

// Insensitive, not only dimmed: assistive technology too finds them unavailable.
void make_available(QuestionGuard* g, bool yes) {
  for (GtkWidget* b : g->answers) gtk_widget_set_sensitive(b, yes);
}

KeyKind key_kind(QuestionGuard* g, const GdkEventKey* k) {
  if (is_tab(k->keyval)) return KeyKind::move;
  if (k->is_modifier) return KeyKind::hold;
  return answers_safely(g->safe, k) ? KeyKind::safe : KeyKind::answer;
}

gboolean on_question_key(GtkWidget*, GdkEventKey* k, gpointer data) {
  auto* g = static_cast<QuestionGuard*>(data);
  note_key(k);
  std::uint32_t key = k->hardware_keycode;
  auto* e = reinterpret_cast<GdkEvent*>(k);
  bool pass =
      k->type == GDK_KEY_PRESS ? g->gate.press(key, key_kind(g, k), made_at(e)) : g->gate.release(key);
  return pass ? FALSE : TRUE;
}

gboolean on_question_button(GtkWidget*, GdkEventButton* b, gpointer data) {
  auto* g = static_cast<QuestionGuard*>(data);
  auto* e = reinterpret_cast<GdkEvent*>(b);
  GtkWidget* at = gtk_get_event_widget(e);
  bool on_safe = g->safe && at && (at == g->safe || gtk_widget_is_ancestor(at, g->safe));
  bool counts = g->gate.click(made_at(e));
  return on_safe || counts ? FALSE : TRUE;
}

// The question's wait runs from when the window manager has put it on the screen.
gboolean on_question_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<QuestionGuard*>(data)->gate.shown(now_ms());
  return FALSE;
}

gboolean on_wait_over(gpointer data);

void arm_wait(QuestionGuard* g) {
  auto left = std::max<std::int64_t>(0, g->gate.ready_at() - now_ms());
  g->timer = g_timeout_add(static_cast<guint>(left), on_wait_over, g);
}

gboolean on_wait_over(gpointer data) {
  auto* g = static_cast<QuestionGuard*>(data);
  g->timer = 0;
  if (now_ms() < g->gate.ready_at()) {
    arm_wait(g);  // it showed later than it was asked
    return G_SOURCE_REMOVE;
  }
  g->gate.made_available(now_ms());
  make_available(g, true);
  return G_SOURCE_REMOVE;
}

// As the question leaves the screen, before the keyboard can go anywhere
// else: a key it saw pressed and not released goes no further, not its
// repeats nor its release, to the page the focus goes back to.
void spend_pending(QuestionGuard* g) {
  if (g->spent) return;
  g->spent = true;
  for (std::uint32_t k : g->gate.pending()) spent.spend(static_cast<guint16>(k));
}

void on_question_unmap(GtkWidget*, gpointer data) { spend_pending(static_cast<QuestionGuard*>(data)); }

// The questions showing now: each is told of the presses it does not get itself.
std::vector<QuestionGuard*> live_guards;

void end_question_guard(gpointer data) {
  auto* g = static_cast<QuestionGuard*>(data);
  std::erase(live_guards, g);
  if (g->timer) g_source_remove(g->timer);
  spend_pending(g);
  delete g;
}

gboolean on_view_key(GtkWidget*, GdkEventKey* k, gpointer) {
  InputOrder& o = io_state();
  if (!o.replaying && !from_the_display()) return FALSE;  // back from the page unhandled
  if (spent.swallow(k->hardware_keycode, k->type == GDK_KEY_PRESS)) {
    note_key(k);
    return TRUE;
  }
  if (!o.replaying && !o.held.empty()) {
    hold_event(reinterpret_cast<GdkEvent*>(k));
    return TRUE;
  }
  note_key(k);
  if (k->type == GDK_KEY_PRESS && shows_own_page(o.view)) o.keys.sent();
  return FALSE;
}

// Every input but keys, touch and touchpad gestures too, before its own signal.
gboolean on_view_input(GtkWidget*, GdkEvent* e, gpointer) {
  InputOrder& o = io_state();
  InputKind kind = kind_of(e);
  if (kind == InputKind::key || kind == InputKind::other || o.replaying || !shows_own_page(o.view))
    return FALSE;
  if (!o.held.empty() || (acts(kind) && keys_on_their_way())) {
    hold_event(e);
    return TRUE;
  }
  return FALSE;
}

KeyKind aside_kind(const GdkEvent* e) {
  if (e->type != GDK_KEY_PRESS) return KeyKind::answer;
  if (is_tab(e->key.keyval)) return KeyKind::move;
  return e->key.is_modifier ? KeyKind::hold : KeyKind::answer;
}

// Every event from the display passes here before GTK hands it on. A press
// anywhere, a menu's too (its click may be what asks a question), is the
// user's last press; one that a showing question does not get itself (the
// pointer on the window behind it, the second press of the double-click
// that asked) goes on with that question's burst.
void on_any_event(GdkEvent* e, gpointer) {
  if (e->type == GDK_KEY_PRESS || e->type == GDK_BUTTON_PRESS || e->type == GDK_TOUCH_BEGIN) {
    GdkWindow* top = e->any.window ? gdk_window_get_toplevel(e->any.window) : nullptr;
    for (QuestionGuard* g : live_guards)
      if (!top || top != gtk_widget_get_window(g->question)) g->gate.aside(aside_kind(e), made_at(e));
    note_press(e);
  }
  gtk_main_do_event(e);
}

void on_page_saw_key(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
  InputOrder& o = io_state();
  JSCValue* v = webkit_javascript_result_get_js_value(r);
  if (jsc_value_is_number(v))
    o.keys.page_handled(static_cast<std::uint64_t>(std::max(0.0, jsc_value_to_double(v))));
  if (!keys_on_their_way())
    drain_held();
  else if (o.patience)
    restart_patience();  // the page is moving: give it time
}

// The window has the keyboard again (a question has gone, or the desktop
// gave it back): a release that went elsewhere meanwhile never comes here.
// What the keyboard still holds stays as it was: a spent key held on keeps
// its repeats and release from the page; one let go elsewhere is free.
gboolean on_view_focus_in(GtkWidget* view, GdkEvent*, gpointer) {
  auto held = keys_held_now(view);
  spent.keep_only(held);
  if (held)
    std::erase_if(keys_down, [&](guint16 k) { return !contains(*held, k); });
  else
    keys_down.clear();
  return FALSE;
}

void on_page_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // A new document has seen none of the old one's keys and will report none;
  // once it is committed, the old one reports nothing more either.
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
    io_state().keys.new_document();
    drain_held();
  }
}

// Reports each key once the page has handled it (its handlers and the
// updates they caused), not when it arrives: the running count of the
// document's handled presses.
constexpr const char* kPageScript =
    "(() => { const h = window.webkit && window.webkit.messageHandlers.vxKeySeen; if (!h) return; let n = 0;"
    " addEventListener('keydown', (e) => { if (!e.isTrusted) return; const m = ++n;"
    " setTimeout(() => h.postMessage(m), 0); }, true); })();";

// Drawn on the CPU, the page leaves out soft shadows (see its style sheet).
constexpr const char* kCpuDrawingScript = "document.documentElement.dataset.drawing = 'cpu';";

void add_page_script(WebKitUserContentManager* ucm, const char* source) {
  WebKitUserScript* s = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, s);
  webkit_user_script_unref(s);
}

}  // namespace

void install_input_order(WebKitWebView* view) {
  InputOrder& o = io_state();
  o.view = view;
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(ucm, "script-message-received::vxKeySeen", G_CALLBACK(on_page_saw_key), nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, "vxKeySeen");
  add_page_script(ucm, kPageScript);
  if (view_rendering().path == RenderPath::cpu) add_page_script(ucm, kCpuDrawingScript);
  for (const char* sig : {"key-press-event", "key-release-event"})
    g_signal_connect(view, sig, G_CALLBACK(on_view_key), nullptr);
  g_signal_connect(view, "event", G_CALLBACK(on_view_input), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_page_load), nullptr);
  g_signal_connect(view, "focus-in-event", G_CALLBACK(on_view_focus_in), nullptr);
  gdk_event_handler_set(on_any_event, nullptr, nullptr);
}

}  // namespace vx::shell

namespace vx::shell {

void guard_question_keys(GtkWidget* question, GtkWidget* safe, std::vector<GtkWidget*> answers) {
  auto* g = new QuestionGuard{AnswerGate(now_ms(), {keys_down.begin(), keys_down.end()}, last_press),
                              question, safe, std::move(answers)};
  live_guards.push_back(g);
  make_available(g, false);
  arm_wait(g);
  for (const char* sig : {"key-press-event", "key-release-event"})
    g_signal_connect(question, sig, G_CALLBACK(on_question_key), g);
  g_signal_connect(question, "button-press-event", G_CALLBACK(on_question_button), g);
  g_signal_connect(question, "map-event", G_CALLBACK(on_question_mapped), g);
  g_signal_connect(question, "unmap", G_CALLBACK(on_question_unmap), g);
  g_object_set_data_full(G_OBJECT(question), "vx-question-guard", g, end_question_guard);
}

}  // namespace vx::shell
