#pragma once
// The window's own texts (the menu bar, the close question, the About
// dialog) in the page's seven languages. The page tells the shell its
// language; until then, and for a code it does not know, English.
#include <locale.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::shell {

struct ShellTexts {
  const char* code;
  const char* file;
  const char* edit;
  const char* help;
  const char* close_window;
  const char* quit;
  const char* undo;
  const char* redo;
  const char* cut;
  const char* copy;
  const char* paste;
  const char* select_all;
  const char* about;
  const char* about_comments;
  const char* close_question;
  const char* quit_question;
  const char* one_session;    // "1 connected terminal session will end."
  const char* many_sessions;  // with "{n}" for the count
  // Buttons of the question, with their mnemonic.
  const char* cancel_button;
  const char* close_button;
  const char* quit_button;
};

// The texts of `code` ("en", "fr", "de", "it", "es", "hi", "zh").
const ShellTexts& shell_texts(std::string_view code);
// The sentence that says `n` connected sessions end.
std::string sessions_ending(const ShellTexts& t, std::size_t n);

// The language the page last told the shell.
const ShellTexts& current_texts();
void set_shell_language(std::string_view code);

// The system locales whose messages are in `code`'s language, most usual
// first: GTK's own dialogs (the file chooser's buttons and places, the About
// dialog's) speak the language of the calling thread's message locale.
std::vector<std::string> message_locale_names(std::string_view code);

// While alive, the calling thread's messages (gettext's) are in `code`'s
// language, when the system has one of its locales; otherwise nothing
// changes. Only the thread that builds a dialog switches, and only while it
// builds it, so the back end's own texts (strerror's among them) stay English.
class ScopedMessageLocale {
 public:
  explicit ScopedMessageLocale(std::string_view code);
  ~ScopedMessageLocale();
  ScopedMessageLocale(const ScopedMessageLocale&) = delete;
  ScopedMessageLocale& operator=(const ScopedMessageLocale&) = delete;
  // The locale in use, or empty when the system has none for the language.
  const std::string& name() const { return name_; }

 private:
  locale_t mine_ = nullptr;
  locale_t before_ = nullptr;
  std::string name_;
};

}  // namespace vx::shell
