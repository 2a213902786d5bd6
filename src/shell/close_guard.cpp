// Closing the window ends the program, and with it every terminal session
// the page holds. While some are connected the user is asked first; with
// none the window closes at once.
#include <string>

#include "shell.hpp"
#include "terminal/session.hpp"
#include "texts.hpp"

namespace vx::shell {

namespace {

GtkWidget* question = nullptr;  // the open question, if any
bool agreed = false;            // the user chose to end the sessions

std::size_t connected_sessions() {
  auto term = shell().app->states().find<TerminalState>();
  return term ? term->connected.load() : 0;
}

void carry_out(bool quit) {
  agreed = true;
  if (quit)
    g_application_quit(G_APPLICATION(shell().gtk_app));
  else if (shell().window)
    gtk_window_close(shell().window);
}

void on_response(GtkDialog* d, gint response, gpointer quit) {
  gtk_widget_destroy(GTK_WIDGET(d));
  question = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) carry_out(GPOINTER_TO_INT(quit) != 0);
}

void ask(bool quit, std::size_t n) {
  if (question) {
    gtk_window_present(GTK_WINDOW(question));
    return;
  }
  const ShellTexts& t = current_texts();
  std::string detail = sessions_ending(t, n);
  question = gtk_message_dialog_new(
      shell().window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_NONE, "%s", quit ? t.quit_question : t.close_question);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", detail.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(question), t.cancel_button, GTK_RESPONSE_CANCEL,
                         quit ? t.quit_button : t.close_button, GTK_RESPONSE_ACCEPT, nullptr);
  // Enter keeps the sessions: ending them takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  g_signal_connect(question, "response", G_CALLBACK(on_response), GINT_TO_POINTER(quit ? 1 : 0));
  guard_question_keys(question, cancel,
                      {gtk_dialog_get_widget_for_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT)});
  gtk_widget_show(question);
  gtk_widget_grab_focus(cancel);  // Space too answers with the safe answer
}

// The close button, Close Window and Ctrl+W all arrive here.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  if (agreed) return FALSE;
  std::size_t n = connected_sessions();
  if (n == 0) return FALSE;
  ask(false, n);
  return TRUE;
}

}  // namespace

void install_close_guard(GtkWindow* window) {
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
}

void request_quit() {
  std::size_t n = agreed ? 0 : connected_sessions();
  if (n == 0) {
    g_application_quit(G_APPLICATION(shell().gtk_app));
    return;
  }
  ask(true, n);
}

}  // namespace vx::shell
