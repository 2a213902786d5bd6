#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "texts.hpp"

using namespace vx::shell;

namespace {
const char* const kCodes[] = {"en", "fr", "de", "it", "es", "hi", "zh"};
}

TEST(ShellTexts, EveryLanguageHasItsOwnQuestionAndMenu) {
  const ShellTexts& en = shell_texts("en");
  for (const char* code : kCodes) {
    const ShellTexts& t = shell_texts(code);
    EXPECT_STREQ(t.code, code);
    for (const char* s : {t.file,           t.edit,           t.help,          t.close_window,
                          t.quit,           t.undo,           t.redo,          t.cut,
                          t.copy,           t.paste,          t.select_all,    t.about,
                          t.about_comments, t.close_question, t.quit_question, t.one_session,
                          t.many_sessions,  t.cancel_button,  t.close_button,  t.quit_button})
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
                                 {t.select_all, en.select_all}})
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
