// Tab past the page's last element (or Shift-Tab past its first) would leave
// the web view: the keyboard would sit on no element of the page, with no
// focus ring anywhere, until Tab came round again. The page is the whole
// window, so Tab goes round the page instead, as a dialog's focus does;
// what the page handles itself (a live terminal's Tab, a dialog's own
// round) is left alone.
#include "shell.hpp"

namespace vx::shell {

namespace {

constexpr const char* kTabRound = R"js(
addEventListener("keydown", (e) => {
  if (e.defaultPrevented || (e.key !== "Tab" && e.keyCode !== 9) || e.ctrlKey || e.altKey || e.metaKey) return;
  const at = document.activeElement;
  if (!at || at === document.body) return;
  const all = [...document.querySelectorAll("a[href], button, input, select, textarea, [tabindex]")].filter(
    (el) => el.tabIndex >= 0 && !el.disabled && !el.closest("[inert], [hidden]") &&
      el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden");
  if (all.length < 2 || at !== all[e.shiftKey ? 0 : all.length - 1]) return;
  e.preventDefault();
  all[e.shiftKey ? all.length - 1 : 0].focus();
});
)js";

}  // namespace

void install_page_focus(WebKitWebView* view) {
  WebKitUserScript* s = webkit_user_script_new(kTabRound, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), s);
  webkit_user_script_unref(s);
}

}  // namespace vx::shell
