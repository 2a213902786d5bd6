// vextorin: the desktop window.
#include <glib-unix.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "assets/asset_table.hpp"
#include "build_version.hpp"
#include "core/dispatcher.hpp"
#include "core/events.hpp"
#include "core/std_fds.hpp"
#include "shell.hpp"
#include "texts.hpp"
#include "update/updater.hpp"
#include "util/open_files.hpp"

namespace vx::shell {

namespace {

// Built from constants: a failure here is a broken build, reported plainly.
config::EmbeddedConfiguration build_configuration() {
  try {
    return config::build_app_context(assets::embedded_assets());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vextorin: the built-in configuration is invalid: %s\n", e.what());
    std::exit(1);
  }
}

void on_startup(GApplication*, gpointer) {
  // GTK has just taken the user's locale for the whole process. The back
  // end's threads go back to C (the system texts they hand to the page stay
  // English, the words the page translates); only the GTK thread reads the
  // page's language, from here on.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "C");
  use_thread_locale(current_texts().code);
  // What an interrupted update left (a running one's files are kept).
  if (auto data = app_data_dir(*shell().app)) update::remove_update_leftovers(*data);
  shell().web_context = make_web_context();
  register_asset_scheme(shell().web_context);
  install_app_menu();
}

void on_activate(GApplication*, gpointer) {
  if (!shell().window) create_main_window();
  gtk_window_present(shell().window);
}

std::vector<std::string> uris_of(GFile** files, gint n) {
  std::vector<std::string> out;
  for (gint i = 0; i < n; ++i) {
    char* uri = g_file_get_uri(files[i]);
    if (uri) out.emplace_back(uri);
    g_free(uri);
  }
  return out;
}

// A launch with URLs: at start they are the current URLs; later (a second
// launch handed over by the running instance) they arrive as an event.
void on_open(GApplication* app, GFile** files, gint n, const gchar*, gpointer) {
  auto urls = uris_of(files, n);
  if (!shell().window) {
    shell().launch_urls = urls;
    on_activate(app, nullptr);
    return;
  }
  (void)emit_event_value(*shell().app, "deep-link://new-url", Json(urls));
  gtk_window_present(shell().window);
}

// The program's own options, shown by --help beside GTK's.
const GOptionEntry kOptions[] = {
    {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

// Options that end the run here, before a window or a running instance is
// involved; -1 goes on with the launch.
gint on_local_options(GApplication*, GVariantDict* options, gpointer) {
  if (g_variant_dict_contains(options, "version")) {
    std::printf("vextorin %s\n", VX_VERSION);
    return 0;
  }
  return -1;
}

}  // namespace

int run(int argc, char** argv) {
  Shell& s = shell();
  s.argv.assign(argv, argv + argc);
  std::error_code ec;
  s.exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  register_all_commands(s.catalogue);
  s.app = make_app(s.catalogue, make_page_event_sink(), make_gtk_desktop());
  s.dispatcher = std::make_unique<Dispatcher>(s.app, s.catalogue);
  s.config = build_configuration();

  s.gtk_app = gtk_application_new(s.config.identifier.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(s.gtk_app, "startup", G_CALLBACK(on_startup), nullptr);
  g_signal_connect(s.gtk_app, "activate", G_CALLBACK(on_activate), nullptr);
  g_signal_connect(s.gtk_app, "open", G_CALLBACK(on_open), nullptr);
  g_application_add_main_option_entries(G_APPLICATION(s.gtk_app), kOptions);
  g_application_set_option_context_parameter_string(G_APPLICATION(s.gtk_app), "[URL]");
  g_application_set_option_context_summary(
      G_APPLICATION(s.gtk_app),
      "Opens the Vextorin window, or brings the running one forward and hands it the URL\n"
      "(a xuqa:// link) when one is given.");
  g_signal_connect(s.gtk_app, "handle-local-options", G_CALLBACK(on_local_options), nullptr);
  // A signal to end quits like the menu does, so the sessions are ended below.
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(sig, G_SOURCE_FUNC(+[](gpointer) -> gboolean {
                        g_application_quit(G_APPLICATION(shell().gtk_app));
                        return G_SOURCE_CONTINUE;
                      }),
                      nullptr);
  int status = g_application_run(G_APPLICATION(s.gtk_app), argc, argv);
  // Every live session says goodbye and lets go of its connection or port
  // (a serial port's exclusive mode outlives the program otherwise).
  if (const auto* row = s.catalogue.find("terminal_end_all")) {
    CommandCall end;
    end.name = "terminal_end_all";
    (void)run_command(s.app, *row, end);
  }
  std::fflush(stdout);
  // Nothing of ours runs at exit.
  std::_Exit(status);
}

}  // namespace vx::shell

VX_REOPEN_STD_FDS_AT_START

int main(int argc, char** argv) {
  vx::shell::drop_desktop_language();
  std::signal(SIGPIPE, SIG_IGN);
  vx::raise_open_file_limit();
  return vx::shell::run(argc, argv);
}
