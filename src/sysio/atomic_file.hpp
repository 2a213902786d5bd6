#pragma once
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

// Replaces `path` with `bytes` through save_file_atomically, so a failure
// never destroys the old file. A new file gets 0666 less the umask, a
// replaced one keeps its mode; a symbolic link to a regular file is written
// through, anything else that is not a regular file is refused. The error
// names the file and carries the errno of the failed step.
Result<void> replace_file_contents(const std::string& path, std::string_view bytes);

}  // namespace vx
