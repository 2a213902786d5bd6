/*
 * Picks GPU or CPU drawing from two optional inputs: a recognised request wins outright, otherwise
 * the GL renderer's name is looked up among software renderers, and the returned reason tells
 * which rule decided.
 */
#include "rendering.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace vx::shell {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // Taking unsigned char matters: std::tolower is undefined for the negative values a plain char
  // may hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 7> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver",
      "lavapipe"};
  std::string r = lower(renderer);
  // Matches anywhere in the name, so "Gallium LLVMpipe" counts; table entries must be lower case
  // to match.
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view s) { return r.find(s) != std::string::npos; });
}

const char* render_path_name(RenderPath path) { return path == RenderPath::cpu ? "CPU" : "GPU"; }

RenderChoice choose_rendering(std::optional<std::string_view> requested,
                              std::optional<std::string_view> renderer) {
  if (requested) {
    std::string want = lower(*requested);
    if (want == "gpu") return {RenderPath::gpu, "VEXTORIN_RENDERING=gpu"};
    if (want == "cpu") return {RenderPath::cpu, "VEXTORIN_RENDERING=cpu"};
    // Anything else is ignored: the machine decides.
  }
  if (!renderer) return {RenderPath::cpu, "no OpenGL"};
  // An empty name goes to the CPU, with the reason "software OpenGL: unnamed".
  std::string named = renderer->empty() ? std::string("unnamed") : std::string(*renderer);
  if (renderer->empty() || is_software_renderer(*renderer))
    return {RenderPath::cpu, "software OpenGL: " + named};
  return {RenderPath::gpu, "OpenGL: " + named};
}

}  // namespace vx::shell
