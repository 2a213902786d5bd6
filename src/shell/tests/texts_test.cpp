#include <gtest/gtest.h>
#include <libintl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <cctype>
#include <cstring>
#include <string>

#include "texts.hpp"

using namespace vx::shell;

// With LOCPATH set, as the German-locale test sets it, glibc's newlocale keeps
// the search path it built from it: the C library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {
const char* const kCodes[] = {"en", "fr", "de", "it", "es", "hi", "zh"};
}

TEST(ShellTexts, EveryLanguageHasItsOwnQuestionAndMenu) {
  const ShellTexts& en = shell_texts("en");
  for (const char* code : kCodes) {
    const ShellTexts& t = shell_texts(code);
    EXPECT_STREQ(t.code, code);
    for (const char* s : {t.file,           t.edit,           t.help,           t.close_window,
                          t.quit,           t.undo,           t.redo,           t.cut,
                          t.copy,           t.paste,          t.select_all,     t.about,
                          t.about_comments, t.close_question, t.quit_question,  t.one_session,
                          t.many_sessions,  t.cancel_button,  t.close_button,   t.quit_button,
                          t.drawn_on_gpu,   t.drawn_on_cpu,   t.page_reloaded,  t.delete_text,
                          t.paste_plain,    t.insert_emoji,   t.insert_unicode, t.copy_link,
                          t.copy_image,     t.input_methods,  t.page_work_late})
      EXPECT_GT(std::strlen(s), 0u) << code;
    EXPECT_NE(std::string(t.many_sessions).find("{n}"), std::string::npos) << code;
    if (std::string(code) == "en") continue;
    // The texts the user met in English whatever the page's language.
    for (auto [mine, english] : {std::pair{t.close_question, en.close_question},
                                 {t.one_session, en.one_session},
                                 {t.cancel_button, en.cancel_button},
                                 {t.close_button, en.close_button},
                                 {t.edit, en.edit},
                                 {t.help, en.help},
                                 {t.select_all, en.select_all},
                                 {t.page_reloaded, en.page_reloaded},
                                 {t.page_work_late, en.page_work_late},
                                 {t.delete_text, en.delete_text},
                                 {t.insert_emoji, en.insert_emoji},
                                 {t.insert_unicode, en.insert_unicode}})
      EXPECT_STRNE(mine, english) << code;
  }
}

TEST(ShellTexts, CountsAndUnknownCodes) {
  EXPECT_EQ(sessions_ending(shell_texts("en"), 1), "1 connected terminal session will end.");
  EXPECT_EQ(sessions_ending(shell_texts("en"), 3), "3 connected terminal sessions will end.");
  EXPECT_EQ(sessions_ending(shell_texts("zh"), 2), "2 个已连接的终端会话将会结束。");
  EXPECT_STREQ(shell_texts("zh").close_question, "关闭 Vextorin？");
  EXPECT_STREQ(shell_texts("pt").code, "en");
  EXPECT_STREQ(shell_texts("").close_question, "Close Vextorin?");
  set_shell_language("de");
  EXPECT_STREQ(current_texts().file, "Datei");
  set_shell_language("xx");
  EXPECT_STREQ(current_texts().file, "File");
}

// The question's buttons each answer to their own Alt key, in every language.
TEST(ShellTexts, TheQuestionsButtonsHaveDistinctMnemonics) {
  auto mnemonic = [](const char* label) {
    const char* at = std::strchr(label, '_');
    return at && at[1] ? static_cast<char>(std::tolower(static_cast<unsigned char>(at[1]))) : '\0';
  };
  for (const char* code : kCodes) {
    const ShellTexts& t = shell_texts(code);
    char cancel = mnemonic(t.cancel_button), close = mnemonic(t.close_button), quit = mnemonic(t.quit_button);
    EXPECT_NE(cancel, '\0') << code;
    EXPECT_NE(close, '\0') << code;
    EXPECT_NE(quit, '\0') << code;
    EXPECT_NE(cancel, close) << code << ": " << t.cancel_button << " / " << t.close_button;
    EXPECT_NE(cancel, quit) << code << ": " << t.cancel_button << " / " << t.quit_button;
  }
}

TEST(MessageLocale, NamesTheLanguagesOwnUtf8Locales) {
  EXPECT_EQ(message_locale_names("de").front(), "de_DE.UTF-8");
  EXPECT_EQ(message_locale_names("zh").front(), "zh_CN.UTF-8");
  EXPECT_EQ(message_locale_names("hi").front(), "hi_IN.UTF-8");
  EXPECT_TRUE(message_locale_names("pt").empty());
}

// GTK's dialogs take their texts from its catalogue through gettext, and their
// sizes and dates from the thread's locale: with German and French locales
// present, the GTK thread reads wholly in the page's language until the page
// chooses another, and wholly in English for a language the system lacks.
TEST(MessageLocale, TheThreadReadsWhollyInThePagesLanguageUntilItChanges) {
  const char* catalogue = "/usr/share/locale/de/LC_MESSAGES/gtk30.mo";
  if (!std::filesystem::exists(catalogue)) GTEST_SKIP() << "no German GTK catalogue: " << catalogue;
  // The locales, compiled into a folder of the test's own.
  auto dir = std::filesystem::temp_directory_path() / ("vx-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* l : {"de_DE", "fr_FR"}) {
    std::string cmd = std::string("localedef -i ") + l + " -f UTF-8 " +
                      (dir / (std::string(l) + ".UTF-8")).string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / (std::string(l) + ".UTF-8")))
      GTEST_SKIP() << "localedef could not build " << l;
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  bind_textdomain_codeset("gtk30", "UTF-8");
  std::string english = dgettext("gtk30", "_Cancel");
  char number[32];
  struct Case {
    const char* code;
    const char* locale;
    const char* cancel;
    const char* decimal;
  } cases[] = {
      {"de", "de_DE.UTF-8", "_Abbrechen", "1,5"},
      {"fr", "fr_FR.UTF-8", "A_nnuler", "1,5"},
      {"pt", "C.UTF-8", english.c_str(), "1.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(use_thread_locale(c.code), c.locale);
    // Later texts too, not only those built right after the switch.
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), c.cancel) << c.code;
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(number, c.decimal) << c.code;
  }
  // A desktop that sets LANGUAGE does not steer GTK's words apart from the page's.
  ::setenv("LANGUAGE", "de:en", 1);
  drop_desktop_language();
  use_thread_locale("fr");
  EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "A_nnuler");
  EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
  use_thread_locale("en");
  ::unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}
