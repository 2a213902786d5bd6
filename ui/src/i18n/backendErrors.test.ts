import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { errorText } from "../lib/bridge";
import { translateBackendError } from "./backendErrors";
import { allLiterals, literalPattern, proseLiterals } from "./backendSweep";
import kept from "./keptEnglish.json";
import { initI18n } from "./index";
import { LANGUAGES } from "./languages";
import { RESOURCES } from "./resources";

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

const inLanguage = (lng: string) => {
  const t = i18next.getFixedT(lng, "common");
  return (text: string) => translateBackendError(text, (key, values) => t(key, values));
};

describe("back-end error texts", () => {
  initI18n();

  it.each([
    ["zh", "decryption failed (wrong master password?)", "解密失败（主密码错误？）"],
    ["hi", "Wrong master password", "मास्टर पासवर्ड गलत है"],
    ["de", "Vault is locked", "Der Tresor ist gesperrt"],
    // a variable part is kept as it came
    ["fr", "Invalid domain name: exa mple.com", "Nom de domaine non valide : exa mple.com"],
    // the more specific pattern wins over "Connection failed: {{detail}}"
    ["zh", "Connection failed: Unknown server key for 10.0.0.1:22 (not trusted)", "连接失败：10.0.0.1:22 的服务器密钥未知（不受信任）"],
    // a system error under a prefix is translated in turn
    ["zh", "Connection failed: Connection refused (os error 111)", "连接失败：连接被拒绝（系统错误 111）"],
    ["es", "Could not resolve 'nowhere.test': timed out", "No se pudo resolver 'nowhere.test': tiempo agotado"],
    // a lookup that did not come back in time, alone and under a prefix
    ["de", "Could not resolve nowhere.test within 15 s", "nowhere.test konnte nicht innerhalb von 15 s aufgelöst werden"],
    ["zh", "Connection failed: Could not resolve nowhere.test within 15 s", "连接失败：无法在 15 秒内解析 nowhere.test"],
    ["hi", "Connection failed: some library text", "कनेक्शन विफल: some library text"],
    // a serial port kept from a user outside its group: which group, and how to join it
    [
      "de",
      "Could not open /dev/ttyUSB0 at 9600 baud: Permission denied: only members of the group dialout may use this port. Join it with sudo usermod -aG dialout $USER, then log out and back in.",
      "/dev/ttyUSB0 konnte mit 9600 Baud nicht geöffnet werden: Zugriff verweigert: Nur Mitglieder der Gruppe dialout dürfen diesen Anschluss verwenden. Treten Sie ihr mit sudo usermod -aG dialout $USER bei, melden Sie sich dann ab und wieder an.",
    ],
    // no descriptor left for a start, alone and under a prefix
    ["de", "Too many open files (os error 24)", "Zu viele offene Dateien (Systemfehler 24)"],
    ["zh", "Failed to start traceroute: Too many open files (os error 24)", "无法启动路由跟踪程序：打开的文件过多（系统错误 24）"],
    ["fr", "The syslog receiver is already running on port 5515", "Le récepteur syslog tourne déjà sur le port 5515"],
    // the TFTP log's transfer errors, a system text inside
    ["zh", "read failed: Is a directory (os error 21)", "读取失败：是一个目录（系统错误 21）"],
    ["hi", "client aborted: quota exceeded", "क्लाइंट ने रद्द किया: quota exceeded"],
    // a peer's text that is one of ours is shown in the language too
    ["hi", "client aborted: disk full", "क्लाइंट ने रद्द किया: डिस्क भरी हुई है"],
    // both failures of a fallback, each a connect lead over a system text
    [
      "de",
      "RDAP failed (connect 127.0.0.1:443: Connection refused (os error 111)); WHOIS fallback failed (connect 127.0.0.1:43: Connection refused (os error 111))",
      "RDAP fehlgeschlagen (Verbindung zu 127.0.0.1:443 fehlgeschlagen: Verbindung abgelehnt (Systemfehler 111)); WHOIS-Ausweichabfrage fehlgeschlagen (Verbindung zu 127.0.0.1:43 fehlgeschlagen: Verbindung abgelehnt (Systemfehler 111))",
    ],
    [
      "zh",
      "RDAP lookup failed: connect [::1]:443: Connection refused (os error 111)",
      "RDAP 查询失败：连接 [::1]:443 失败：连接被拒绝（系统错误 111）",
    ],
    ["fr", "Empty interface name.", "Valeur vide : nom d'interface."],
    ["it", 'The update manifest is not valid: missing "version"', "Il manifesto di aggiornamento non è valido: manca «version»"],
    ["de", "upload larger than the 64 MiB limit", "Upload größer als die Grenze von 64 MiB"],
    // the capture program's refusals
    [
      "zh",
      "vtun0 is not an Ethernet interface (link type RAW): LLDP and CDP frames are captured on Ethernet only",
      "vtun0 不是以太网接口（链路类型 RAW）：LLDP 和 CDP 帧只在以太网上抓取",
    ],
    ["de", 'Capture needs one interface, not "any"', 'Der Mitschnitt braucht eine bestimmte Schnittstelle, nicht "any"'],
    // a reply of the wrong shape, each part in the language
    [
      "zh",
      'Command "port_scan" sent back an unexpected reply: reply[0].port should be a number, got string "22".',
      '命令“port_scan”返回了意外的应答：reply[0].port 应为数字，实际为字符串 "22"。',
    ],
    [
      "fr",
      'Command "ping" sent back an unexpected reply: reply should be an object, got nothing.',
      "La commande « ping » a renvoyé une réponse inattendue : reply devrait être un objet, reçu rien.",
    ],
    // name lookups and SNMP, as a user meets them
    ["zh", "no records found for nowhere.test A (NXDOMAIN)", "未找到 nowhere.test A 的记录（NXDOMAIN）"],
    ["hi", "no records found for example.com MX", "example.com MX के लिए कोई रिकॉर्ड नहीं मिला"],
    ["zh", "'127.0.0.1:16161' is not a valid IP address", "“127.0.0.1:16161”不是有效的 IP 地址"],
    ["zh", "SNMP get failed: operation timed out", "SNMP 获取失败：操作超时"],
    ["hi", "SNMP walk failed: operation timed out", "SNMP सबट्री पढ़ना विफल: समय समाप्त"],
    ["zh", "Could not start pkexec: Permission denied (os error 13)", "无法启动 pkexec：权限被拒绝（系统错误 13）"],
    ["zh", "Release 0.3.0 is not newer than the running version 0.3.1", "版本 0.3.0 并不比当前运行的版本 0.3.1 新"],
    // the texts users met in English, each part in the language
    ["de", "Invalid OID '1.3.x': invalid sub-identifier at index 2", "Ungültige OID „1.3.x“: ungültiger Sub-Identifier an Index 2"],
    ["zh", "The server did not answer the TLS handshake within 15 s", "服务器未在 15 s 内响应 TLS 握手"],
    // TLS failures by the library's reason, its own text kept as the detail; an unknown one quoted
    [
      "fr",
      "TLS handshake failed: the port does not speak TLS (error:0A00010B:SSL routines::wrong version number)",
      "Échec de la négociation TLS : ce port ne parle pas TLS (détail : error:0A00010B:SSL routines::wrong version number)",
    ],
    [
      "zh",
      "TLS handshake failed: the server refused the handshake (no version or cipher in common) (error:0A000410:SSL routines::sslv3 alert handshake failure)",
      "TLS 握手失败：服务器拒绝了握手（没有共同的版本或密码套件）（详情：error:0A000410:SSL routines::sslv3 alert handshake failure）",
    ],
    [
      "de",
      "TLS handshake failed: the server closed the connection during the handshake (unexpected end of stream)",
      "TLS-Handshake fehlgeschlagen: Der Server hat die Verbindung während des Handshakes geschlossen (Detail: unerwartetes Ende des Datenstroms)",
    ],
    [
      "hi",
      "TLS handshake failed, TLS library code: error:0A000458:SSL routines::tlsv1 unrecognized name",
      "TLS हैंडशेक विफल। TLS लाइब्रेरी का कोड: “error:0A000458:SSL routines::tlsv1 unrecognized name”",
    ],
    [
      "it",
      "TLS handshake failed: Connection reset by peer (os error 104)",
      "Handshake TLS non riuscito: Connessione reimpostata dal peer (errore di sistema 104)",
    ],
    [
      "fr",
      "CIDR /8 expands to 16777214 hosts (limit 1024). Use a /22 or smaller block.",
      "Le CIDR /8 couvre 16777214 hôtes (limite 1024). Utilisez un bloc /22 ou plus petit.",
    ],
    [
      "it",
      "Could not broadcast DHCPDISCOVER: Network is unreachable (os error 101)",
      "Impossibile inviare DHCPDISCOVER in broadcast: Rete non raggiungibile (errore di sistema 101)",
    ],
    ["hi", "No suitable interface found for capture. Seen: lo (mac=false)", "कैप्चर के लिए कोई उपयुक्त इंटरफ़ेस नहीं मिला। देखे गए: lo (mac=false)"],
    [
      "es",
      "Could not resolve 'norecords.test': No address associated with hostname",
      "No se pudo resolver 'norecords.test': No hay ninguna dirección asociada al nombre de host",
    ],
    ["zh", "RDAP lookup failed: Could not resolve host: rdap.org", "RDAP 查询失败：无法解析主机：rdap.org"],
    [
      "de",
      "The update manifest could not be fetched: Could not resolve host: updates.test",
      "Abruf fehlgeschlagen (Update-Manifest): Host konnte nicht aufgelöst werden: updates.test",
    ],
    ["fr", "Device or resource busy", "Périphérique ou ressource occupé"],
    ["zh", "Port scan stopped: Connection refused (os error 111)", "端口扫描已停止：连接被拒绝（系统错误 111）"],
    // a detail that is the whole message reads as a sentence; under a lead, and a name, it does not
    ["fr", "no records found for nowhere.test A", "Aucun enregistrement trouvé pour nowhere.test A"],
    ["fr", "decryption failed (wrong master password?)", "Échec du déchiffrement (mot de passe maître incorrect ?)"],
    ["en", "no records found for nowhere.test MX", "No records found for nowhere.test MX"],
    ["fr", "RDAP lookup failed: not found (404)", "Échec de la recherche RDAP : introuvable (404)"],
    ["de", "no records found for nowhere.test A", "Keine Einträge für nowhere.test A gefunden"],
    [
      "de",
      "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights",
      "pkexec wurde nicht gefunden: Installieren Sie polkit (pkexec), um Änderungen mit Administratorrechten zu erlauben",
    ],
    // a known text after a lead nobody mapped: the lead as it came, the rest in the language
    ["de", "Some new step: Network is unreachable (os error 101)", "Some new step: Netzwerk nicht erreichbar (Systemfehler 101)"],
    // unknown texts and English stay as they came
    ["zh", "something nobody mapped", "something nobody mapped"],
    ["en", "Connection failed: Connection refused (os error 111)", "Connection failed: Connection refused (os error 111)"],
    ["pt", "Vault is locked", "Vault is locked"],
  ])("%s: %s", (lng, text, shown) => {
    expect(inLanguage(lng)(text)).toBe(shown);
  });

  // Outside text (a program's standard error) can be long and full of separators that lead
  // nowhere: its translation must not grow faster than the text. The leads looked past stop at
  // a bound, so a known text behind a few leads is found and one behind hundreds is not.
  it("give up on a long unknown text at once", () => {
    const leads = (n: number) => Array.from({ length: n }, (_, i) => `Step ${i} of something`).join(": ");
    const text = leads(400);
    expect(inLanguage("de")(text)).toBe(text);
    const known = "Vault is locked";
    expect(inLanguage("de")(`${leads(4)}: ${known}`)).toBe(`${leads(4)}: Der Tresor ist gesperrt`);
    expect(inLanguage("de")(`${leads(400)}: ${known}`)).toBe(`${leads(400)}: ${known}`);
  });

  it("reach the page through errorText in the chosen language", async () => {
    await i18next.changeLanguage("zh");
    try {
      expect(errorText("Wrong master password")).toBe("主密码错误");
      expect(errorText(new Error("Vault is locked"))).toBe("保险库已锁定");
      expect(errorText("Connection timed out after 15s")).toBe("连接在 15 秒后超时");
    } finally {
      await i18next.changeLanguage("en");
    }
    expect(errorText("Wrong master password")).toBe("Wrong master password");
  });

  // The English texts are the back end's own: each fixed piece must still be in its sources, or
  // the row no longer matches anything the user can meet.
  it("match texts the sources still send", () => {
    const root = join(__dirname, "../../..");
    const sources: string[] = [];
    const walk = (dir: string) => {
      for (const e of readdirSync(dir, { withFileTypes: true })) {
        if (e.name === "tests" || e.name === "node_modules" || e.name === "locales" || e.name === "errors") continue;
        const p = join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else if (/\.(cpp|hpp)$/.test(e.name)) {
          const src = readFileSync(p, "utf8");
          // A text split over lines, or with an escape in it, is found as the compiler joins it.
          sources.push(src, ...allLiterals(src));
        } else if (/\.(ts|tsx)$/.test(e.name) && !/\.test\.tsx?$/.test(e.name)) sources.push(readFileSync(p, "utf8"));
      }
    };
    walk(join(root, "src"));
    walk(join(root, "tools"));
    walk(join(root, "ui/src"));
    const all = sources.join("\n");
    // Texts of the C library (strerror, getaddrinfo) are not ours to find.
    const system =
      /^(osError|permissionDenied|notPermitted|connectionRefused|connectionReset|timedOut|networkUnreachable|hostUnreachable|addressInUse|noSuchFile|nameUnknown|nameTemporary|isDirectory|sys[A-Z]\w*)$/;
    const missing: string[] = [];
    for (const [key, english] of Object.entries(RESOURCES.en.backendErrors as Record<string, string>)) {
      if (system.test(key)) continue;
      // A prefix may be joined to its detail by the caller (prefix + ": " + detail).
      for (const piece of english.split(/\{\{\w+\}\}/).map((p) => p.replace(/: $/, ""))) {
        const quoted = piece.replace(/"/g, '\\"');
        if (piece.trim().length >= 4 && !all.includes(piece) && !all.includes(quoted)) missing.push(`${key}: ${piece}`);
      }
    }
    expect(missing).toEqual([]);
  });

  // The other way round: every text the back end can send has a row in all seven languages, or
  // is kept in English on purpose with its reason.
  it("cover every text the back end's sources can send", () => {
    const root = join(__dirname, "../../..");
    const found = new Map<string, string>();
    const walk = (dir: string) => {
      for (const e of readdirSync(dir, { withFileTypes: true })) {
        const p = join(dir, e.name);
        if (e.isDirectory()) {
          if (e.name !== "tests" && e.name !== "testkit") walk(p);
        } else if (/\.(cpp|hpp)$/.test(e.name) && !p.endsWith("shell/texts.cpp")) {
          for (const text of proseLiterals(readFileSync(p, "utf8"))) if (!found.has(text)) found.set(text, p.slice(root.length + 1));
        }
      }
    };
    walk(join(root, "src"));
    walk(join(root, "tools"));
    expect(found.size).toBeGreaterThan(0);
    const english = Object.values(RESOURCES.en.backendErrors as Record<string, string>);
    const rows = english.map(
      (row) =>
        new RegExp(
          `^${row
            .split(/\{\{\w+\}\}/)
            .map(escapeRegExp)
            .join(".+?")}$`,
          "s",
        ),
    );
    const keptTexts = new Set(kept.backend.flatMap((k) => k.texts));
    // A piece of a text is inside a row; a whole text with a part the row leaves open matches it.
    const covered = (text: string) => {
      const inside = literalPattern(text);
      const sample = text.replace(/\{[0-9]*(?::[^}]*)?\}/g, "X");
      return english.some((row) => inside.test(row)) || rows.some((row) => row.test(sample));
    };
    const missing = [...found].filter(([text]) => !keptTexts.has(text) && !covered(text)).map(([text, file]) => `${file}: ${text}`);
    expect(missing).toEqual([]);
    // Each kept text says why, and is still in the sources.
    for (const k of kept.backend) {
      expect(k.reason.length).toBeGreaterThan(20);
      for (const text of k.texts) expect(found.has(text), text).toBe(true);
    }
  });

  it("have every row in all seven languages", () => {
    const keys = Object.keys(RESOURCES.en.backendErrors as Record<string, string>).sort();
    for (const l of LANGUAGES) expect(Object.keys(RESOURCES[l.code].backendErrors as Record<string, string>).sort(), l.code).toEqual(keys);
  });
});
