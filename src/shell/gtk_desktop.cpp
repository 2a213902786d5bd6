// Dialogs, clipboard and printing through GTK. Dialogs are asked for from
// task threads and run on the GTK thread; the task waits for the answer.
#include <future>

#include "dialog_folders.hpp"
#include "shell.hpp"
#include "texts.hpp"

namespace vx::shell {

// Created on the first call and never deleted, so no destructor at exit can take it from a late
// caller.
DialogFolders& dialog_folders() {
  static auto* f = new DialogFolders();
  return *f;
}

// The documents folder can be unset or name a directory that no longer exists; either way the home
// directory stands in.
std::string default_dialog_folder() {
  const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (docs && g_file_test(docs, G_FILE_TEST_IS_DIR)) return docs;
  return g_get_home_dir();
}

namespace {

using DialogAnswer = Result<std::optional<std::string>>;

// An answer that crosses from the GTK thread to a waiting task as a value.
// One that goes away unanswered (a dialog closed without a response, or
// work that never ran) gives "channel closed", so the task never waits on.
template <class T>
class Handoff {
 public:
  ~Handoff() { give(Error{"channel closed"}); }
  std::future<T> future() { return promise_.get_future(); }
  // The first answer wins. The destructor calls this too, so after a real answer its "channel
  // closed" is ignored; a second set_value would throw.
  void give(T value) {
    if (answered_) return;
    answered_ = true;
    promise_.set_value(std::move(value));
  }

 private:
  std::promise<T> promise_;
  bool answered_ = false;
};
using DialogJob = Handoff<DialogAnswer>;

// Extensions come without their dot: "pdf" becomes the pattern "*.pdf". The chooser takes over
// each filter's floating reference, so nothing is released here.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* ff = gtk_file_filter_new();
    gtk_file_filter_set_name(ff, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(ff, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, ff);
  }
}

// Blocks the calling task until the dialog is answered. A path means accepted, an empty optional
// means dismissed, and an Error means that no answer came at all.
DialogAnswer run_dialog(GtkFileChooserAction action, const std::string& title, const std::string& proposed,
                        const std::vector<FileFilter>& filters) {
  if (is_gtk_thread()) return Error{"channel closed"};  // would wait on itself
  auto job = std::make_shared<DialogJob>();
  auto fut = job->future();
  std::vector<std::string> extensions;
  for (const auto& f : filters) extensions.insert(extensions.end(), f.extensions.begin(), f.extensions.end());
  // Worked out once and used twice: to pick the folder the dialog starts in, and to file the
  // chosen path under the same kind afterwards.
  std::string kind = DialogFolders::kind_of(proposed, extensions);
  post_to_gtk_thread([job, action, title, proposed, filters, kind] {
    GtkFileChooserNative* dlg = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                            shell().window, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
    gtk_file_chooser_set_current_folder(chooser,
                                        dialog_folders().start_folder(kind, default_dialog_folder()).c_str());
    // The response handler captures nothing, so the kind travels on the dialog as a copy of its
    // own, freed along with it.
    g_object_set_data_full(G_OBJECT(dlg), "vx-kind", g_strdup(kind.c_str()), g_free);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, proposed.c_str());
    }
    add_filters(chooser, filters);
    // The signal connection owns this reference and deletes it when the handler goes away with the
    // dialog. If no response came by then, the last reference drops and ~Handoff answers.
    auto* holder = new std::shared_ptr<DialogJob>(job);
    g_signal_connect_data(
        dlg, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
          auto& j = *static_cast<std::shared_ptr<DialogJob>*>(p);
          // Any response but ACCEPT leaves this empty optional, so cancelling is a success without
          // a path, not an error.
          DialogAnswer a = std::optional<std::string>();
          if (response == GTK_RESPONSE_ACCEPT) {
            char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
            // Null when the choice has no local file name; the task then gets the same answer as
            // for a cancel.
            if (path) {
              a = std::optional<std::string>(path);
              dialog_folders().remember(static_cast<const char*>(g_object_get_data(G_OBJECT(d), "vx-kind")),
                                        path);
            }
            g_free(path);
          }
          j->give(std::move(a));
          // Drops the reference that gtk_file_chooser_native_new gave; no window owns a native
          // dialog, so without this it would leak.
          g_object_unref(d);
        }),
        holder, [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<DialogJob>*>(p); },
        GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
  });
  // Kept here, it would stop ~Handoff from running, and get() would wait forever on a dialog that
  // went away unanswered.
  job.reset();  // the GTK side holds the only reference now
  return fut.get();
}

class GtkDesktop final : public DesktopServices {
 public:
  Result<std::optional<std::string>> save_dialog(const std::string& title, const std::string& proposed,
                                                 const std::vector<FileFilter>& filters) override {
    return run_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, title, proposed, filters);
  }
  Result<std::optional<std::string>> open_dialog(const std::string& title,
                                                 const std::vector<FileFilter>& filters) override {
    return run_dialog(GTK_FILE_CHOOSER_ACTION_OPEN, title, "", filters);
  }
  // On the GTK thread the work runs in place, since waiting there for posted work would block the
  // very loop that has to run it.
  Result<void> copy_text(const std::string& text) override {
    auto work = [text]() -> Result<void> {
      GdkDisplay* display = gdk_display_get_default();
      if (!display) return Error{"The clipboard is not available: no display"};
      GtkClipboard* cb = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
      if (!cb) return Error{"The clipboard is not available"};
      gtk_clipboard_set_text(cb, text.c_str(), static_cast<gint>(text.size()));
      return {};
    };
    if (is_gtk_thread()) return work();
    auto done = std::make_shared<Handoff<Result<void>>>();
    auto fut = done->future();
    // Moved, not copied: if the posted work is discarded unrun, the last reference goes with it
    // and get() returns "channel closed".
    post_to_gtk_thread([done = std::move(done), work] { done->give(work()); });
    return fut.get();
  }
  Result<void> print(const WindowRef& window) override {
    // The job below prints the shell's own view, not one taken from `window`, so a window with
    // several views is refused.
    if (!window.only_view) return Error{"The current web view is not its window's only web view"};
    // Opened after the command has answered: the print panel does not hold up the call.
    post_to_gtk_thread([] {
      Shell& s = shell();
      // The view can be gone by the time this runs, and the caller already has its success, so
      // nothing is reported.
      if (!s.view) return;
      WebKitPrintOperation* op = webkit_print_operation_new(s.view);
      webkit_print_operation_run_dialog(op, s.window);
      g_object_unref(op);
    });
    return {};
  }
};

}  // namespace

std::shared_ptr<DesktopServices> make_gtk_desktop() { return std::make_shared<GtkDesktop>(); }

}  // namespace vx::shell
