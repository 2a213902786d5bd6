// The shell's own services the page may reach (after the access check):
// application information, the launch URLs, read-only window facts, the
// link opener, the save dialog with writing to the chosen file, self-update,
// and process restart and exit. Granted operations not offered by this shell
// say so.
#include <atomic>
#include <set>

#include "core/runtime.hpp"
#include "dialog_folders.hpp"
#include "shell.hpp"
#include "texts.hpp"
#include "update/release_json.hpp"
#include "update/updater.hpp"
#include "util/atomic_save.hpp"
#include "util/command_error.hpp"
#include "util/result.hpp"

namespace vx::shell {

namespace {

// Paths the user chose in the save dialog since start: the only ones the
// page may write (or test for) through the file service.
std::set<std::string>& chosen_paths() {
  // Allocated once and never freed, so no destructor empties it at exit while a callback could
  // still use it. Lookups compare the exact string, so another spelling of the same file's path is
  // not found.
  static auto* s = new std::set<std::string>();
  return *s;
}

// A missing key, a null and a number all come back as "". The contains test has to come first,
// because reading an absent key of a const Json is undefined.
std::string arg_string(const Json& args, const char* key) {
  return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : std::string();
}

// Returns as soon as the dialog is shown; the response handler answers later with the chosen path.
void save_dialog(const Json& args, ServiceDone done) {
  std::string name = arg_string(args, "defaultPath");
  // Only the last component is offered as the file name: "/home/a/plan.txt" gives "plan.txt", and
  // "/home/a/" gives "", for which no name is set below.
  if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  std::string title = save_dialog_title(arg_string(args, "title"), name);
  GtkFileChooserNative* dlg = gtk_file_chooser_native_new(title.c_str(), shell().window,
                                                          GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dlg), TRUE);
  std::string kind = DialogFolders::kind_of(name, {});
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg),
                                      dialog_folders().start_folder(kind, default_dialog_folder()).c_str());
  // The handler captures nothing and its one data pointer carries the holder, so the kind travels
  // on the dialog, which frees the copy.
  g_object_set_data_full(G_OBJECT(dlg), "vx-kind", g_strdup(kind.c_str()), g_free);
  if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dlg), name.c_str());
  auto* holder = new ServiceDone(std::move(done));
  g_signal_connect_data(
      dlg, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
        auto& finish = *static_cast<ServiceDone*>(p);
        Json path = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            chosen_paths().insert(f);
            dialog_folders().remember(static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vx-kind")), f);
            path = std::string(f);
            g_free(f);
          }
        }
        // Cancelling is a success too: the page gets null instead of a path.
        finish(true, dump_json(path));
        // An emptied callback marks the call as answered. This has to precede the unref, which can
        // release the handler and run the notifier below; that would otherwise answer a second
        // time.
        finish = nullptr;
        g_object_unref(d);
      }),
      holder,
      [](gpointer p, GClosure*) {
        auto* h = static_cast<ServiceDone*>(p);
        // Reached with the callback still set only if the dialog went away without a response, so
        // the page's call does not wait for ever.
        if (*h) (*h)(false, "channel closed");
        delete h;
      },
      GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
}

// Every check comes before the write is started, so a refused call leaves the file untouched.
void write_file(const Json& args, const ServiceDone& done) {
  std::string path = arg_string(args, "path");
  if (!chosen_paths().count(path))
    return done(false, "Writing is allowed only to a file chosen in the save dialog");
  if (!args.contains("data") || !args["data"].is_array())
    return done(false, "data must be an array of bytes");
  std::string bytes;
  for (const auto& b : args["data"]) {
    // 0 to 255 pass; 256, -1, 1.5 and "7" each refuse the whole call.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
      return done(false, "data must be an array of bytes");
    bytes.push_back(static_cast<char>(b.get<std::uint64_t>()));
  }
  // Large pictures are written off the GTK thread.
  Runtime::get().spawn_long([path, bytes = std::move(bytes), done] {
    auto saved = save_file_atomically(path, bytes);
    std::string error = saved ? "" : saved.error().text;
    // The callback belongs on the GTK thread, so the worker sends back just the outcome and its
    // text.
    on_gtk_thread([ok = saved.ok(), error, done] { ok ? done(true, "null") : done(false, error); });
  });
}

update::Updater& updater() {
  // Built on first use, which is inside an update job and so on its worker thread. The settings
  // read here stay in force for the rest of the run; if building throws, the next call tries
  // again.
  static update::Updater* u = [] {
    Shell& s = shell();
    auto data = app_data_dir(*s.app);
    auto settings = update::settings_from_config(s.config.services.value("updater", Json::object()),
                                                 s.app->settings().get<update::Endpoints>());
    settings.program_path = s.app->settings().get<ProgramPath>().folders;
    return new update::Updater(settings, s.config.version, data ? *data : std::filesystem::path(),
                               update::detect_install_target(s.exe, settings.program_path));
  }();
  return *u;
}

// Network and installation work runs off the GTK thread; one at a time.
void run_update_job(std::function<Result<Json>()> job, ServiceDone done) {
  static std::atomic<bool> busy{false};
  // Checking and installing share this flag. The exchange reads and sets it in one step, so two
  // calls cannot both find it false; the loser is refused, not queued, and leaves the flag set for
  // the running job.
  if (busy.exchange(true)) return done(false, "An update check or installation is already running");
  Runtime::get().spawn_long([job = std::move(job), done = std::move(done)] {
    bool ok = true;
    std::string text;
    try {
      auto answer = job();
      ok = answer.ok();
      text = ok ? dump_json(*answer) : answer.error().text;
    } catch (const std::exception& e) {
      ok = false;
      text = std::string("The update failed: ") + e.what();
    }
    // Cleared before the answer is sent, so a page that starts the installation on hearing the
    // check's result is not refused. The catch above lets a job that threw a standard exception
    // get here too.
    busy = false;
    on_gtk_thread([ok, text, done] { done(ok, text); });
  });
}

// Runs the installed program again with this run's arguments. The single
// instance's bus name is given up first so that the new process owns it.
void restart(const ServiceDone& done) {
  Shell& s = shell();
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(s.gtk_app))) {
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "ReleaseName",
                                              g_variant_new("(s)", s.config.identifier.c_str()), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    // A failed or timed-out release (2000 ms at most) gives null and does not stop the restart.
    if (r) g_variant_unref(r);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  // Coming back from this call is treated as failure, so the page hears of a restart only when it
  // did not happen.
  std::string error = update::relaunch(s.exe, s.argv);
  done(false, "Restarting failed: " + error);
}

}  // namespace

void shell_service_call(const std::string& op, const Json& args, ServiceDone done) {
  Shell& s = shell();
  const auto& c = s.config;
  // Holds done by reference, so it must not be used once done has been moved into another call.
  auto ok = [&](const Json& v) { done(true, dump_json(v)); };
  if (op == "app:name") return ok(c.product_name);
  if (op == "app:version") return ok(c.version);
  if (op == "app:identifier") return ok(c.identifier);
  if (op == "deep_link:get_current") return ok(s.launch_urls);
  if (op == "window:title") return ok(gtk_window_get_title(s.window) ? gtk_window_get_title(s.window) : "");
  if (op == "window:inner_size") {
    GtkAllocation a;
    // Measures the web view, not the window, so the menu bar's height is not counted.
    gtk_widget_get_allocation(GTK_WIDGET(s.view), &a);
    return ok(Json{{"width", a.width}, {"height", a.height}});
  }
  if (op == "opener:open_url") {
    std::string url = arg_string(args, "url");
    if (!config::opener_allows(url))
      return done(false, "Not allowed to open this URL: only http, https, mailto and tel links open");
    GError* err = nullptr;
    if (!gtk_show_uri_on_window(s.window, url.c_str(), GDK_CURRENT_TIME, &err)) {
      std::string text = err ? err->message : "the URL could not be opened";
      if (err) g_error_free(err);
      return done(false, text);
    }
    return ok(nullptr);
  }
  if (op == "dialog:save") return save_dialog(args, std::move(done));
  if (op == "window:set_language") {
    // The page's language, for the menu bar, the close question and GTK's
    // own dialogs.
    set_shell_language(arg_string(args, "language"));
    // The language must be set first, since this line and the menu bar both take their texts from
    // it.
    use_thread_locale(current_texts().code);
    build_app_menu();
    return ok(nullptr);
  }
  if (op == "fs:write_file") return write_file(args, done);
  // A path not chosen in the dialog answers false even if the file exists, so the page cannot
  // probe the disk.
  if (op == "fs:exists")
    return ok(chosen_paths().count(arg_string(args, "path")) > 0 &&
              g_file_test(arg_string(args, "path").c_str(), G_FILE_TEST_EXISTS));
  if (op == "updater:check")
    return run_update_job(
        []() -> Result<Json> {
          auto r = updater().check();
          if (!r) return r.error();
          // No release found is a success with null, distinct from the error above.
          return *r ? update::release_descriptor(**r, updater().running_version()) : Json(nullptr);
        },
        std::move(done));
  if (op == "updater:download_and_install")
    return run_update_job(
        []() -> Result<Json> {
          if (auto installed = updater().download_and_install(); !installed) return installed.error();
          return Json(nullptr);
        },
        std::move(done));
  if (op == "process:restart") return restart(done);
  if (op == "process:exit") {
    // Queued even when already on the GTK thread, so the answer below is given before quitting
    // begins.
    post_to_gtk_thread([] { g_application_quit(G_APPLICATION(shell().gtk_app)); });
    return ok(nullptr);
  }
  done(false, "Command " + op + " is not available in this shell");
}

}  // namespace vx::shell
