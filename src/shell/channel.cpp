// The command channel: {cmd, args} from the page's bridge to the dispatcher
// (or to the shell's own services after the access check), answered with
// {ok: value} or {err: text} on the GTK thread.
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "shell.hpp"

namespace vx::shell {

namespace {

// A page call's reply and the JavaScript context its answer is made in are
// JavaScriptCore's: made, answered and released on the GTK thread only.
// They wait here under a number; whatever thread answers a call holds only
// that number (a Ticket), never the objects.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    require_gtk_thread();
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

std::unordered_map<std::uint64_t, std::unique_ptr<PendingReply>>& pending_replies() {
  static auto* m = new std::unordered_map<std::uint64_t, std::unique_ptr<PendingReply>>();
  return *m;
}

void send_reply(std::uint64_t id, const std::string& json) {
  require_gtk_thread();
  auto& waiting = pending_replies();
  auto it = waiting.find(id);
  if (it == waiting.end()) return;  // answered already
  auto p = std::move(it->second);
  waiting.erase(it);
  JSCValue* v = jsc_value_new_from_json(p->context, json.c_str());
  webkit_script_message_reply_return_value(p->reply, v);
  g_object_unref(v);
}

// The number of one waiting reply, safe to hold and drop on any thread. The
// last holder's drop releases a reply nobody answered, on the GTK thread and
// always queued: an answer a worker queued just before comes first.
class Ticket {
 public:
  explicit Ticket(std::uint64_t id) : id_(id) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() {
    post_to_gtk_thread([id = id_] { pending_replies().erase(id); });
  }
  // Answers from any thread; the answer is made on the GTK thread.
  void answer(std::string json) const {
    on_gtk_thread([id = id_, json = std::move(json)] { send_reply(id, json); });
  }

 private:
  std::uint64_t id_;
};

std::shared_ptr<Ticket> wait_for_answer(WebKitScriptMessageReply* reply, JSCValue* value) {
  static std::uint64_t last = 0;
  std::uint64_t id = ++last;
  pending_replies().emplace(id, std::make_unique<PendingReply>(reply, jsc_value_get_context(value)));
  return std::make_shared<Ticket>(id);
}

std::string err_json(const std::string& text) { return "{\"err\":" + dump_json(Json(text)) + "}"; }

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  require_gtk_thread();
  auto pending = wait_for_answer(reply, value);
  Shell& s = shell();
  // Only the application's own pages may call.
  if (!shows_own_page(s.view)) {
    pending->answer(err_json("The command channel answers only the application's own pages."));
    return TRUE;
  }
  char* text = jsc_value_to_json(value, 0);
  auto parsed = parse_json(text ? text : "");
  g_free(text);
  if (!parsed) {
    pending->answer(err_json("not JSON: " + parsed.error().text));
    return TRUE;
  }
  if (!parsed->value.is_object() || !parsed->value.contains("cmd") || !parsed->value["cmd"].is_string()) {
    pending->answer(err_json("a call needs \"cmd\" as a string"));
    return TRUE;
  }
  const Json& msg = parsed->value;
  std::string name = msg["cmd"].get<std::string>();
  Json args = msg.contains("args") && msg["args"].is_object() ? msg["args"] : Json::object();

  if (name.rfind(config::kShellCallPrefix, 0) == 0) {
    std::string op = name.substr(config::kShellCallPrefix.size());
    if (auto allowed = config::check_access(s.config.acl, op, s.config.window.label, true); !allowed) {
      pending->answer(err_json(allowed.error().text));
      return TRUE;
    }
    shell_service_call(op, args, [pending](bool ok, const std::string& out) {
      pending->answer(ok ? "{\"ok\":" + out + "}" : err_json(out));
    });
    return TRUE;
  }

  CommandCall call;
  call.name = std::move(name);
  call.payload = std::move(args);
  if (auto taken = take_duplicate_keys(parsed->duplicate_keys, call); !taken) {
    pending->answer(err_json(taken.error().text));
    return TRUE;
  }
  call.window = WindowRef{1, true};
  call.responder = [pending](Answer a) {
    // Task answers come from their own thread; only the ticket travels.
    pending->answer(a.ok ? "{\"ok\":" + dump_json(a.value) + "}" : err_json(a.error));
  };
  dispatch_page_call(std::move(call));
  return TRUE;
}

bool is_external_link(const char* uri) {
  for (const char* p : {"http://", "https://", "mailto:", "tel:"})
    if (g_ascii_strncasecmp(uri, p, std::strlen(p)) == 0) return true;
  return false;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  std::string own = std::string(config::kAssetOrigin) + "/";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
      std::strncmp(uri, own.c_str(), own.size()) == 0) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Web, mail and phone links the user clicked open in the system's handler.
  if (uri && is_external_link(uri) && config::opener_allows(uri) &&
      webkit_navigation_action_is_user_gesture(action)) {
    GtkWindow* parent = shell().window;
    gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, nullptr);
  }
  (void)view;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_command_channel(WebKitUserContentManager* ucm) {
  g_signal_connect(ucm, "script-message-with-reply-received::vextorin", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vextorin", nullptr);
}

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace vx::shell
