#pragma once
// Which operations of the shell's own services (application information,
// windows, dialogs, deep links ...) the page may call. The program's own
// commands are not in the list: they go to the dispatcher unchecked.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vx::config {

struct Grant {
  bool local_only = true;            // only the application's own pages
  std::vector<std::string> windows;  // glob patterns over window labels
};

// Operation name ("window:inner_size") -> its grants.
using CommandAccessList = std::map<std::string, std::vector<Grant>, std::less<>>;

// Shell-service calls are "shell:<service>:<operation>" on the bridge.
inline constexpr std::string_view kShellCallPrefix = "shell:";

CommandAccessList default_access_list();

// Refuses with "Command {} not allowed by ACL" what no grant allows.
Result<void> check_access(const CommandAccessList& acl, std::string_view operation,
                          std::string_view window_label, bool local_page);

// Glob match with "*" and "?".
bool glob_match(std::string_view pattern, std::string_view text);

// The link opener's scope: mailto:, tel:, http:// and https:// only.
bool opener_allows(std::string_view url);

}  // namespace vx::config
