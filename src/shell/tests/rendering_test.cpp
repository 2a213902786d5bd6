/*
 * Runs choose_rendering over a table of requested values and GL renderer strings, comparing the
 * path it picks and requiring a reason for each row.
 */
#include <gtest/gtest.h>

#include "rendering.hpp"

using vx::shell::choose_rendering;
using vx::shell::RenderPath;

TEST(Rendering, SoftwareOrMissingGlPaintsOnTheCpu) {
  struct {
    // Either side may be nullopt, which is distinct from an empty string: a renderer of "" still
    // expects cpu, and a requested "" leaves the choice to the renderer. The Radeon row names LLVM
    // yet expects gpu, so matching on "LLVM" alone would fail it.
    std::optional<std::string_view> requested, renderer;
    RenderPath path;
  } rows[] = {
      {std::nullopt, "llvmpipe (LLVM 19.1.7, 256 bits)", RenderPath::cpu},
      {std::nullopt, "softpipe", RenderPath::cpu},
      {std::nullopt, "Software Rasterizer", RenderPath::cpu},
      {std::nullopt, "Google SwiftShader", RenderPath::cpu},
      {std::nullopt, "", RenderPath::cpu},
      {std::nullopt, std::nullopt, RenderPath::cpu},
      {std::nullopt, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderPath::gpu},
      {std::nullopt, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 19.1.7)", RenderPath::gpu},
      {std::nullopt, "NVIDIA GeForce GTX 1650/PCIe/SSE2", RenderPath::gpu},
      // The variable wins either way; a value it does not know is ignored.
      {"gpu", "llvmpipe (LLVM 19.1.7, 256 bits)", RenderPath::gpu},
      {"GPU", std::nullopt, RenderPath::gpu},
      {"cpu", "NVIDIA GeForce GTX 1650/PCIe/SSE2", RenderPath::cpu},
      {"fast", "NVIDIA GeForce GTX 1650/PCIe/SSE2", RenderPath::gpu},
      {"", "llvmpipe", RenderPath::cpu},
  };
  for (const auto& r : rows) {
    auto got = choose_rendering(r.requested, r.renderer);
    EXPECT_EQ(got.path, r.path) << r.requested.value_or("(unset)") << " / " << r.renderer.value_or("(no GL)");
    EXPECT_FALSE(got.reason.empty());
  }
}
