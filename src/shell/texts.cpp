/*
 * Keeps the shell's wording in one constant table, a row per language, and picks rows by language
 * code with English as the fallback. A single pointer marks the row in use: set_shell_language
 * moves it and current_texts reads it. The locale functions do not use the table:
 * message_locale_names lists candidate names and use_thread_locale installs the first that loads.
 * Wording and locale therefore switch by separate calls, and a caller that wants both in step must
 * make both. Rows are filled by position, so a field added to ShellTexts needs its text at the
 * same place in every row.
 */
#include "texts.hpp"

#include <cstdlib>
#include <utility>

namespace vx::shell {

namespace {

// Product name and key names are the same in every language.
const ShellTexts kTexts[] = {
    {"en",
     "File",
     "Edit",
     "Help",
     "Close Window",
     "Quit",
     "Undo",
     "Redo",
     "Cut",
     "Copy",
     "Paste",
     "Select All",
     "About Vextorin",
     "The network engineer's multi-tool",
     "Close Vextorin?",
     "Quit Vextorin?",
     "1 connected terminal session will end.",
     "{n} connected terminal sessions will end.",
     "_Cancel",
     "Close _Window",
     "_Quit",
     "The page is drawn on the graphics card (GPU).",
     "The page is drawn on the processor (CPU).",
     "The window's page stopped unexpectedly and was loaded again. Its terminal sessions and running tools "
     "were ended.",
     "The previous page's tools did not all end within 2 seconds. This page goes on; a port or device they "
     "used may stay busy a little longer, and the same tool cannot run again until they have ended.",
     "Delete",
     "Paste as Plain Text",
     "Insert Emoji",
     "Insert Unicode Control Character",
     "Copy Link",
     "Copy Image",
     "Input Methods"},
    {"fr",
     "Fichier",
     "Édition",
     "Aide",
     "Fermer la fenêtre",
     "Quitter",
     "Annuler",
     "Rétablir",
     "Couper",
     "Copier",
     "Coller",
     "Tout sélectionner",
     "À propos de Vextorin",
     "L'outil réseau polyvalent de l'ingénieur",
     "Fermer Vextorin ?",
     "Quitter Vextorin ?",
     "1 session de terminal connectée sera fermée.",
     "{n} sessions de terminal connectées seront fermées.",
     "_Annuler",
     "_Fermer la fenêtre",
     "_Quitter",
     "La page est dessinée par la carte graphique (GPU).",
     "La page est dessinée par le processeur (CPU).",
     "La page de la fenêtre s'est arrêtée de façon inattendue et a été rechargée. Ses sessions de terminal "
     "et les outils en cours ont été arrêtés.",
     "Les outils de la page précédente ne se sont pas tous arrêtés en 2 secondes. Cette page continue ; un "
     "port ou un appareil qu'ils utilisaient peut rester occupé un peu plus longtemps, et le même outil ne "
     "peut pas être relancé avant leur arrêt.",
     "Supprimer",
     "Coller en texte brut",
     "Insérer un émoji",
     "Insérer un caractère de contrôle Unicode",
     "Copier le lien",
     "Copier l'image",
     "Méthodes de saisie"},
    {"de",
     "Datei",
     "Bearbeiten",
     "Hilfe",
     "Fenster schließen",
     "Beenden",
     "Rückgängig",
     "Wiederholen",
     "Ausschneiden",
     "Kopieren",
     "Einfügen",
     "Alles auswählen",
     "Über Vextorin",
     "Das Multiwerkzeug für Netzwerktechniker",
     "Vextorin schließen?",
     "Vextorin beenden?",
     "1 verbundene Terminalsitzung wird beendet.",
     "{n} verbundene Terminalsitzungen werden beendet.",
     "_Abbrechen",
     "Fenster _schließen",
     "_Beenden",
     "Die Seite wird von der Grafikkarte gezeichnet (GPU).",
     "Die Seite wird vom Prozessor gezeichnet (CPU).",
     "Die Seite des Fensters wurde unerwartet beendet und neu geladen. Ihre Terminalsitzungen und laufenden "
     "Werkzeuge wurden beendet.",
     "Die Werkzeuge der vorherigen Seite wurden nicht alle innerhalb von 2 Sekunden beendet. Diese Seite "
     "läuft weiter; ein Port oder Gerät, das sie nutzten, kann noch kurz belegt sein, und dasselbe Werkzeug "
     "startet erst wieder, wenn sie beendet sind.",
     "Löschen",
     "Als reinen Text einfügen",
     "Emoji einfügen",
     "Unicode-Steuerzeichen einfügen",
     "Link kopieren",
     "Bild kopieren",
     "Eingabemethoden"},
    {"it",
     "File",
     "Modifica",
     "Aiuto",
     "Chiudi finestra",
     "Esci",
     "Annulla",
     "Ripeti",
     "Taglia",
     "Copia",
     "Incolla",
     "Seleziona tutto",
     "Informazioni su Vextorin",
     "Lo strumento di rete multiuso dell'ingegnere",
     "Chiudere Vextorin?",
     "Uscire da Vextorin?",
     "1 sessione di terminale connessa verrà chiusa.",
     "{n} sessioni di terminale connesse verranno chiuse.",
     "_Annulla",
     "_Chiudi finestra",
     "_Esci",
     "La pagina è disegnata dalla scheda grafica (GPU).",
     "La pagina è disegnata dal processore (CPU).",
     "La pagina della finestra si è interrotta inaspettatamente ed è stata ricaricata. Le sue sessioni di "
     "terminale e gli strumenti in esecuzione sono stati chiusi.",
     "Gli strumenti della pagina precedente non si sono chiusi tutti entro 2 secondi. Questa pagina "
     "continua; una porta o un dispositivo che usavano può restare occupato ancora per poco, e lo stesso "
     "strumento non può ripartire finché non si sono chiusi.",
     "Elimina",
     "Incolla come testo semplice",
     "Inserisci emoji",
     "Inserisci carattere di controllo Unicode",
     "Copia collegamento",
     "Copia immagine",
     "Metodi di input"},
    {"es",
     "Archivo",
     "Editar",
     "Ayuda",
     "Cerrar ventana",
     "Salir",
     "Deshacer",
     "Rehacer",
     "Cortar",
     "Copiar",
     "Pegar",
     "Seleccionar todo",
     "Acerca de Vextorin",
     "La multiherramienta de red del ingeniero",
     "¿Cerrar Vextorin?",
     "¿Salir de Vextorin?",
     "Se cerrará 1 sesión de terminal conectada.",
     "Se cerrarán {n} sesiones de terminal conectadas.",
     "_Cancelar",
     "Cerrar _ventana",
     "_Salir",
     "La página la dibuja la tarjeta gráfica (GPU).",
     "La página la dibuja el procesador (CPU).",
     "La página de la ventana se detuvo inesperadamente y se volvió a cargar. Se cerraron sus sesiones de "
     "terminal y las herramientas en curso.",
     "No todas las herramientas de la página anterior terminaron en 2 segundos. Esta página continúa; un "
     "puerto o dispositivo que usaban puede seguir ocupado un poco más, y la misma herramienta no puede "
     "volver a ejecutarse hasta que terminen.",
     "Eliminar",
     "Pegar como texto sin formato",
     "Insertar emoji",
     "Insertar carácter de control Unicode",
     "Copiar enlace",
     "Copiar imagen",
     "Métodos de entrada"},
    {"hi",
     "फ़ाइल",
     "संपादन",
     "सहायता",
     "विंडो बंद करें",
     "बाहर निकलें",
     "पूर्ववत करें",
     "फिर से करें",
     "काटें",
     "कॉपी करें",
     "चिपकाएँ",
     "सब चुनें",
     "Vextorin के बारे में",
     "नेटवर्क इंजीनियर का मल्टी-टूल",
     "Vextorin बंद करें?",
     "Vextorin से बाहर निकलें?",
     "1 जुड़ा हुआ टर्मिनल सत्र समाप्त हो जाएगा।",
     "{n} जुड़े हुए टर्मिनल सत्र समाप्त हो जाएँगे।",
     "रद्द करें(_C)",
     "विंडो बंद करें(_W)",
     "बाहर निकलें(_Q)",
     "पेज ग्राफ़िक्स कार्ड (GPU) पर बनाया जाता है।",
     "पेज प्रोसेसर (CPU) पर बनाया जाता है।",
     "विंडो का पेज अचानक रुक गया और फिर से लोड किया गया। उसके टर्मिनल सत्र और चल रहे टूल बंद कर दिए गए।",
     "पिछले पेज के सभी टूल 2 सेकंड में बंद नहीं हुए। यह पेज चलता रहेगा; उनके उपयोग किया गया पोर्ट या डिवाइस थोड़ी देर और व्यस्त "
     "रह सकता है, और वही टूल उनके बंद होने तक फिर से नहीं चल सकता।",
     "हटाएँ",
     "सादे पाठ के रूप में चिपकाएँ",
     "इमोजी डालें",
     "यूनिकोड नियंत्रण वर्ण डालें",
     "लिंक कॉपी करें",
     "छवि कॉपी करें",
     "इनपुट विधियाँ"},
    {"zh",
     "文件",
     "编辑",
     "帮助",
     "关闭窗口",
     "退出",
     "撤销",
     "重做",
     "剪切",
     "复制",
     "粘贴",
     "全选",
     "关于 Vextorin",
     "网络工程师的多功能工具",
     "关闭 Vextorin？",
     "退出 Vextorin？",
     "1 个已连接的终端会话将会结束。",
     "{n} 个已连接的终端会话将会结束。",
     "取消(_C)",
     "关闭窗口(_W)",
     "退出(_Q)",
     "页面由显卡（GPU）绘制。",
     "页面由处理器（CPU）绘制。",
     "窗口的页面意外停止，已重新加载。其终端会话和正在运行的工具已结束。",
     "上一个页面的工具未能全部在 2 "
     "秒内结束。本页面继续运行；它们使用的端口或设备可能还会占用片刻，在它们结束之前不能再次运行同一工具。",
     "删除",
     "粘贴为纯文本",
     "插入表情符号",
     "插入 Unicode 控制字符",
     "复制链接",
     "复制图片",
     "输入法"},
};

// Set and read on the GTK thread only.
const ShellTexts* current = &kTexts[0];

}  // namespace

// The match is exact and case-sensitive, so "de" finds German while "DE" or "de_DE" falls through
// to English. The reference is to static storage and stays valid for callers that keep it.
const ShellTexts& shell_texts(std::string_view code) {
  for (const auto& t : kTexts)
    if (code == t.code) return t;
  // Row 0 has to stay English: both this fallback and the initial value of `current` depend on its
  // position.
  return kTexts[0];
}

// Only a count of exactly 1 takes the singular sentence; 0 goes through the plural one, giving "0
// connected terminal sessions will end." in English.
std::string sessions_ending(const ShellTexts& t, std::size_t n) {
  if (n == 1) return t.one_session;
  std::string s = t.many_sessions;
  // The placeholder is searched for because its place varies by language: it opens the English
  // sentence but follows "Se cerrarán" in Spanish. The 3 is the length of "{n}". Only the first
  // occurrence is replaced, and a text without one is returned as it is.
  if (auto at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, std::to_string(n));
  return s;
}

// The reference is to the row chosen at this moment; one kept across a later set_shell_language
// still reads the old language.
const ShellTexts& current_texts() { return *current; }

// An unknown code selects English instead of keeping the previous language: after "de", a call
// with "xx" makes the File menu's text "File" again. The thread's locale is left as it was.
void set_shell_language(std::string_view code) { current = &shell_texts(code); }

// The order of the result is the order of preference, since use_thread_locale stops at the first
// name that loads. An unknown code gives an empty list, not English names.
std::vector<std::string> message_locale_names(std::string_view code) {
  // Entries are bare names that get a codeset suffix below, so the "C" under English comes out as
  // "C.UTF-8" and "C.utf8", never as plain "C".
  static const std::pair<const char*, std::vector<const char*>> kRegions[] = {
      {"en", {"en_US", "en_GB", "C"}},
      {"fr", {"fr_FR", "fr_BE", "fr_CA", "fr_CH"}},
      {"de", {"de_DE", "de_AT", "de_CH"}},
      {"it", {"it_IT", "it_CH"}},
      {"es", {"es_ES", "es_MX", "es_AR", "es_US"}},
      {"hi", {"hi_IN"}},
      {"zh", {"zh_CN", "zh_SG"}},
  };
  std::vector<std::string> out;
  for (const auto& [lang, regions] : kRegions) {
    if (code != lang) continue;
    for (const char* r : regions) {
      // Both spellings of the codeset are offered, as a system may know the locale under either.
      // For "hi" the list is "hi_IN.UTF-8", then "hi_IN.utf8".
      out.push_back(std::string(r) + ".UTF-8");
      out.push_back(std::string(r) + ".utf8");
    }
  }
  return out;
}

// Loads the new locale completely before touching the one in use, so a failed switch leaves the
// thread as it was. The effect is limited to the calling thread.
std::string use_thread_locale(std::string_view code) {
  // Owned by the thread while it is in use; the one it replaces is freed.
  thread_local locale_t mine = nullptr;
  std::string name;
  locale_t next = nullptr;
  auto names = message_locale_names(code);
  // The fallbacks go last so that a real locale of the language wins. For "pt" the list is empty
  // before this, so "C.UTF-8" is the first name tried.
  names.insert(names.end(), {"C.UTF-8", "C"});
  for (const auto& n : names) {
    // All categories come from the one name, number format included: under "de_DE.UTF-8", printf
    // writes 1.5 as "1,5" on this thread. Code here that formats or parses numbers for machines
    // must allow for that. A null result means the name could not be loaded, and the loop moves
    // on.
    next = newlocale(LC_ALL_MASK, n.c_str(), locale_t{});
    if (next) {
      name = n;
      break;
    }
  }
  // Nothing loaded, so the earlier locale stays installed and owned by `mine`; the empty name
  // tells the caller that no switch took place.
  if (!next) return "";
  // The switch must come before the free: until uselocale returns, the thread still uses the old
  // object, and freeing a locale in use is undefined. On a thread's first call `mine` is null and
  // there is nothing to free.
  uselocale(next);
  if (mine) freelocale(mine);
  mine = next;
  return name;
}

// With LANGUAGE set to "de:en", gettext would pick German words even on a thread switched to
// French. The environment belongs to the whole process, so this must not run while another thread
// may be reading it.
void drop_desktop_language() { ::unsetenv("LANGUAGE"); }

}  // namespace vx::shell
