// Test stand-in for the installed program: `<program> <data dir> <action>`.
//   check            prints the descriptor of a newer release, or null
//   install          installs it as this copy was installed, then relaunches
//                    this program with the same arguments
//   install-package  installs it as a package (through pkexec) and stops
// Failures print "error: <text>" and exit 1. Like the window, it first
// clears what an interrupted update left.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "build_version.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "update/register.hpp"
#include "update/release_json.hpp"
#include "update/updater.hpp"

using namespace vx;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<std::string> args(argv, argv + argc);
  auto exe = std::filesystem::read_symlink("/proc/self/exe");
  auto target = update::detect_install_target(exe, program_path_from_environment().folders);
  std::string action = args[2];
  if (action == "install-package") target.kind = update::InstallTarget::Kind::Package;
  update::remove_update_leftovers(args[1]);
  // The settings reach the updater as in the window: through an application.
  Catalogue catalogue;
  register_update_commands(catalogue);
  auto app = make_app(catalogue, nullptr);
  auto settings = update::settings_from_config(Json::object(), app->settings().get<update::Endpoints>());
  settings.program_path = app->settings().get<ProgramPath>().folders;
  update::Updater u(settings, VX_VERSION, args[1], target);
  auto fail = [](const Error& e) {
    std::printf("error: %s\n", e.text.c_str());
    return 1;
  };
  if (action == "check") {
    auto r = u.check();
    if (!r) return fail(r.error());
    std::printf("%s\n",
                *r ? dump_json(update::release_descriptor(**r, u.running_version())).c_str() : "null");
    return 0;
  }
  if (auto installed = u.download_and_install(); !installed) return fail(installed.error());
  std::printf("installed\n");
  std::fflush(stdout);
  if (action == "install-package") return 0;
  std::string err = update::relaunch(exe, args);
  std::printf("error: relaunch: %s\n", err.c_str());
  return 1;
}
