/*
 * Decides which shell operations a page may call. default_access_list turns a fixed table of
 * operation names into an access list; check_access finds an operation there by its exact name and
 * then tests the calling window's label with glob_match. The opener's URL check uses the same
 * matcher, with patterns of its own. No state is kept between calls, and an operation without a
 * fitting grant is refused, so a new shell operation has to be added to the table before a page
 * can use it.
 */
#include "config/acl.hpp"

#include <fmt/format.h>

namespace vx::config {

namespace {

// Granted operations per service: the core sets, the link opener, dialogs,
// deep links, process control, self-update and two file-access grants.
// Not granted: the clipboard, window or web-view changes, reading files,
// creating/removing files, registering schemes at run time.
constexpr const char* kGranted[] = {
    // application information (8)
    "app:bundle_type",
    "app:identifier",
    "app:name",
    "app:version",
    "app:shell_version",
    "app:supports_multiple_windows",
    "app:register_listener",
    "app:remove_listener",
    // events (4)
    "event:emit",
    "event:emit_to",
    "event:listen",
    "event:unlisten",
    // images (5)
    "image:from_bytes",
    "image:from_path",
    "image:new",
    "image:rgba",
    "image:size",
    // menus (22)
    "menu:new",
    "menu:create_default",
    "menu:get",
    "menu:items",
    "menu:text",
    "menu:is_checked",
    "menu:is_enabled",
    "menu:append",
    "menu:prepend",
    "menu:insert",
    "menu:remove",
    "menu:remove_at",
    "menu:set_text",
    "menu:set_enabled",
    "menu:set_checked",
    "menu:set_accelerator",
    "menu:set_icon",
    "menu:set_as_app_menu",
    "menu:set_as_window_menu",
    "menu:set_as_help_menu",
    "menu:set_as_windows_menu",
    "menu:popup",
    // paths (8)
    "path:basename",
    "path:dirname",
    "path:extname",
    "path:is_absolute",
    "path:join",
    "path:normalize",
    "path:resolve",
    "path:resolve_directory",
    // resource handles (1)
    "resources:close",
    // tray icon (12)
    "tray:new",
    "tray:get_by_id",
    "tray:remove_by_id",
    "tray:set_icon",
    "tray:set_icon_as_template",
    "tray:set_icon_with_as_template",
    "tray:set_menu",
    "tray:set_show_menu_on_left_click",
    "tray:set_temp_dir_path",
    "tray:set_title",
    "tray:set_tooltip",
    "tray:set_visible",
    // web views (4)
    "webview:get_all_webviews",
    "webview:webview_position",
    "webview:webview_size",
    "webview:internal_toggle_devtools",
    // windows, read-only (28)
    "window:title",
    "window:theme",
    "window:inner_position",
    "window:outer_position",
    "window:inner_size",
    "window:outer_size",
    "window:scale_factor",
    "window:cursor_position",
    "window:current_monitor",
    "window:primary_monitor",
    "window:available_monitors",
    "window:monitor_from_point",
    "window:get_all_windows",
    "window:is_always_on_top",
    "window:is_closable",
    "window:is_decorated",
    "window:is_enabled",
    "window:is_focused",
    "window:is_fullscreen",
    "window:is_maximizable",
    "window:is_maximized",
    "window:is_minimizable",
    "window:is_minimized",
    "window:is_resizable",
    "window:is_visible",
    "window:activity_name",
    "window:scene_identifier",
    "window:internal_toggle_maximize",
    // the page's language, which the window's own texts follow (1)
    "window:set_language",
    // deep links (1)
    "deep_link:get_current",
    // native dialogs (3)
    "dialog:message",
    "dialog:open",
    "dialog:save",
    // file access (4)
    "fs:exists",
    "fs:open",
    "fs:write",
    "fs:write_file",
    // link opener (2)
    "opener:open_url",
    "opener:reveal_item_in_dir",
    // process control (2)
    "process:exit",
    "process:restart",
    // self-update (4)
    "updater:check",
    "updater:download",
    "updater:install",
    "updater:download_and_install",
};

}  // namespace

// The grants all carry the same terms: local pages only, and the window labelled "main". A pattern
// without "*" or "?" has to equal the whole label, so "main2" gets nothing.
CommandAccessList default_access_list() {
  CommandAccessList acl;
  for (const char* op : kGranted) acl[op].push_back(Grant{true, {"main"}});
  return acl;
}

// Walks both strings once and remembers only the latest star, in `star`, and the text position its
// retry starts from, in `mark`. Matching goes byte by byte and is case-sensitive. It needs no
// recursion and no allocation.
bool glob_match(std::string_view p, std::string_view t) {
  std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi] == '*') {
      // The star starts out covering nothing: the pattern moves past it while the text stays where
      // it is.
      star = pi++;
      mark = ti;
    } else if (star != std::string_view::npos) {
      // On a mismatch the star takes one more character and the rest is tried again. For "*in"
      // against "iin", the first "i" matches but "n" fails on the second "i"; mark goes from 0 to
      // 1, and "in" then fits the end.
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Pattern left over other than stars still wants text, so "main?" fails against "main" while
  // "main*" passes.
  return pi == p.size();
}

Result<void> check_access(const CommandAccessList& acl, std::string_view operation,
                          std::string_view window_label, bool local_page) {
  auto it = acl.find(operation);
  if (it != acl.end())
    for (const auto& g : it->second) {
      // Skips this grant only; a later grant of the same operation could still allow the call.
      if (g.local_only && !local_page) continue;
      for (const auto& w : g.windows)
        if (glob_match(w, window_label)) return {};
    }
  // Reached both for an unknown operation and for a known one whose grants do not fit, with the
  // same text for either.
  return Error{fmt::format("Command {} not allowed by ACL", operation)};
}

bool opener_allows(std::string_view url) {
  for (const char* p : {"mailto:*", "tel:*", "http://*", "https://*"})
    if (glob_match(p, url)) return true;
  return false;
}

}  // namespace vx::config
