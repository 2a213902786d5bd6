#pragma once
// Events: "area://kind" with a JSON payload, sent to the whole front end.
// Every emitter ignores a failed emission and carries on (`(void)` at the call).
#include <string>
#include <string_view>
#include <vector>

#include "core/app.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vx {

// Letters and digits (Unicode), "-", "/", ":" and "_" only.
bool is_valid_event_name(std::string_view name);
inline constexpr const char* kInvalidEventName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Each fails with the reason when the event was not delivered.
Result<void> emit_event_value(const App& app, std::string_view name, const Json& payload);
// Several events of one name, each payload already JSON text, in order.
Result<void> emit_event_batch(const App& app, std::string_view name,
                              const std::vector<std::string>& payloads);
Result<void> emit_string_event(const App& app, std::string_view name, std::string_view text);
Result<void> emit_empty_event(const App& app, std::string_view name);

}  // namespace vx
