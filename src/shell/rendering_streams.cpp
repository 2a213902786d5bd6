// The page tells which streams it draws: window.webkit.messageHandlers
// .vxStreams.postMessage({event: "syslog://message", keep: 1000}) when no
// view shows that event's stream (its newest `keep` rows wait in the
// window), keep 0 when one shows it again, and with `wait` (ms) when one
// shows it at a reader's pace (its events wait that long at most); a stream
// whose events update rows names the payload member that tells the row
// ({..., row: "id"}). A stream nobody sees then costs neither process a
// round trip per batch, and one read a few times a second costs a few.
#include <cmath>

#include "shell.hpp"

namespace vx::shell {

namespace {

// More than any page keeps of one stream.
constexpr double kMostKept = 20000;
// A page's wait beyond this is taken as no wait given.
constexpr double kLongestWaitMs = 10000;

gboolean on_streams(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  require_gtk_thread();
  JSCValue* none = jsc_value_new_undefined(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  if (!shows_own_page(shell().view) || !jsc_value_is_object(value)) return TRUE;
  JSCValue* event = jsc_value_object_get_property(value, "event");
  JSCValue* keep = jsc_value_object_get_property(value, "keep");
  JSCValue* row = jsc_value_object_get_property(value, "row");
  JSCValue* wait = jsc_value_object_get_property(value, "wait");
  std::optional<std::chrono::milliseconds> waits;
  if (jsc_value_is_number(wait)) {
    double ms = jsc_value_to_double(wait);
    if (std::isfinite(ms) && ms >= 0 && ms <= kLongestWaitMs)
      waits = std::chrono::milliseconds(std::lround(ms));
  }
  if (jsc_value_is_string(event) && jsc_value_is_number(keep)) {
    char* name = jsc_value_to_string(event);
    char* row_key = jsc_value_is_string(row) ? jsc_value_to_string(row) : nullptr;
    double n = jsc_value_to_double(keep);
    if (name && std::isfinite(n) && n >= 0 && n <= kMostKept &&
        std::string_view(name).find("://") != std::string_view::npos)
      defer_page_events(name, static_cast<std::size_t>(n), waits, row_key ? row_key : "");
    g_free(row_key);
    g_free(name);
  }
  g_object_unref(event);
  g_object_unref(keep);
  g_object_unref(row);
  g_object_unref(wait);
  return TRUE;
}

}  // namespace

void install_stream_drawing(WebKitUserContentManager* ucm) {
  g_signal_connect(ucm, "script-message-with-reply-received::vxStreams", G_CALLBACK(on_streams), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vxStreams", nullptr);
}

}  // namespace vx::shell
