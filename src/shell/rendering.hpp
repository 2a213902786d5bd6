#pragma once
// How the web view draws: on the GPU (composited, accelerated), or on the
// CPU (painted without compositing). Chosen by what renders GL on this
// machine; no GTK here.
#include <optional>
#include <string>
#include <string_view>

namespace vx::shell {

// Overrides the choice: "gpu" or "cpu".
inline constexpr const char* kRenderingVariable = "VEXTORIN_RENDERING";

enum class RenderPath { gpu, cpu };

struct RenderChoice {
  RenderPath path = RenderPath::gpu;
  std::string reason;  // for the log and the About dialog
};

// True for GL renderers that rasterise on the CPU (Mesa's llvmpipe,
// softpipe and swrast, SwiftShader, Microsoft's basic renderer).
bool is_software_renderer(std::string_view renderer);

// `requested` is the variable's value (unset: nullopt); `renderer` is the GL
// renderer's name, nullopt when no GL context could be made.
RenderChoice choose_rendering(std::optional<std::string_view> requested,
                              std::optional<std::string_view> renderer);

const char* render_path_name(RenderPath path);

}  // namespace vx::shell
