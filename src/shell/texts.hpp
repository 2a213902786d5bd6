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
  // The About dialog's note on how the page is drawn.
  const char* drawn_on_gpu;
  const char* drawn_on_cpu;
  // The notice after the page's web process failed and the page was loaded again.
  const char* page_reloaded;
  // The notice when a replaced page's stops or tasks had not ended within the bound.
  const char* page_work_late;
  // The web view's own right-click menu (cut, copy, paste and select all as in the Edit menu).
  const char* delete_text;
  const char* paste_plain;
  const char* insert_emoji;
  const char* insert_unicode;
  const char* copy_link;
  const char* copy_image;
  const char* input_methods;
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

// Switches the calling thread (the GTK thread) wholly to `code`'s locale:
// messages, dates and numbers, so GTK's dialogs read in one language however
// late they build a text (a sidebar rebuilt after a resize, a size, a date).
// Where the system has no locale for the language, the thread reads English.
// Returns the locale's name. The back end's threads keep the process's C
// locale, so the system texts it hands to the page stay English.
std::string use_thread_locale(std::string_view code);

// A desktop's LANGUAGE comes before the thread's locale in gettext's choice,
// so GTK would keep its words apart from the page's language: it is dropped
// at start, while the process has one thread (children get none either).
void drop_desktop_language();

}  // namespace vx::shell
