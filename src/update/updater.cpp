/*
 * Fetches a release manifest over HTTPS, picks the entry for the running system and, if its
 * version is newer, downloads, verifies and installs it. A check keeps its result in `held_`,
 * guarded by `mu_`; an install uses that or checks for itself. The download becomes a package file
 * only after its size, signature and signed version have passed. It then goes either to a root
 * step through pkexec or over the program's own files. A lock on the updates folder spans download
 * and installation, and the removal of leftovers takes the same lock, so it skips a folder in use.
 */
#include "update/updater.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/install_step.hpp"
#include "update/minisign.hpp"
#include "util/atomic_save.hpp"
#include "util/child.hpp"
#include "util/elevate.hpp"
#include "util/fd.hpp"
#include "util/https.hpp"
#include "util/io.hpp"
#include "util/json.hpp"
#include "util/open_files.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx::update {

namespace fs = std::filesystem;

namespace {

// A larger body makes fetch return an empty optional, which check turns into its own message.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// One GET through the HTTPS client; an error on a transport failure or a
// status other than 2xx, nullopt when the body is over `limit`. `file`, when
// given, receives the body.
Result<std::optional<HttpsResponse>> fetch(const std::string& url, const Settings& settings,
                                           std::uint64_t limit, std::FILE* file, const char* what) {
  HttpsRequest request;
  request.url = url;
  request.ca_file = settings.ca_file;
  request.max_bytes = limit;
  request.file = file;
  request.area = "update";
  auto result = https_get(request);
  if (!result.ok()) {
    const Error& e = result.error();
    // Too large is an empty value and not an error because each caller words it with its own
    // limit. Write failures are kept apart so that a full disk is not reported as a network
    // problem.
    switch (https_failure(e)) {
      case HttpsFailure::TooLarge:
        return std::optional<HttpsResponse>();
      case HttpsFailure::NotHttps:
        return Error{fmt::format("The {} address is not an https URL", what)};
      case HttpsFailure::Write:
        return Error{fmt::format("Writing the {} failed: {}", what, e.text)};
      default:
        return Error{fmt::format("The {} could not be fetched: {}", what, e.text)};
    }
  }
  long status = result.value().status;
  // By now `file` may already hold the body of an error page, so the caller has to discard it on
  // any error, as download does.
  if (status < 200 || status > 299)
    return Error{fmt::format("The {} could not be fetched: HTTP {}", what, status)};
  return std::optional<HttpsResponse>(std::move(result.value()));
}

// Compares whole tab-separated fields. In "file:a.deb\tversion:99.0.0" the version 99.0.0 is
// found, but 9.0.0 or 99.0 is not, as a search for a part of the text might have it.
bool trusted_version_is(const std::string& comment, const std::string& version) {
  std::size_t start = 0;
  for (;;) {
    auto tab = comment.find('\t', start);
    std::string field = comment.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (field == "version:" + version) return true;
    if (tab == std::string::npos) return false;
    start = tab + 1;
  }
}

// Handles a file, a link or a whole tree, and a path that does not exist is no problem. Errors are
// dropped because callers use it for tidying up, when the result they report is already settled.
void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// In the updates folder: the unpacked release of a per-user update, and the
// list of the files it is replacing (one path a line), kept until it ends so
// that what a killed update wrote beside them can be found again.
constexpr const char* kUnpacked = "unpacked";
constexpr const char* kStagedList = "staged";

// The updates folder is locked while a process downloads or installs, so
// that no other process installs at the same time or clears its files.
UniqueFd lock_updates(const fs::path& dir) {
  // The lock is on the directory's own descriptor, so the kernel drops it when that closes, even
  // if the process is killed, and no lock file can go stale. Close-on-exec keeps child programs
  // from holding it longer. An empty descriptor means either that the folder could not be opened
  // or that another process has it.
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
  return fd;
}

// The name follows from the target alone, for example /p/bin/tool gives /p/bin/.tool.vx-new, so
// the removal after a killed update can work it out from the staged list.
std::string link_temporary(const fs::path& dst) {
  return (dst.parent_path() / fmt::format(".{}.vx-new", dst.filename().string())).string();
}

// Matches the names that download and install_package give their files, for example
// vextorin-99.0.0.deb, the same with .part, and the signature beside it. Other files in the folder
// are left alone.
bool is_download(const std::string& name) {
  return name.starts_with("vextorin-") && (name.ends_with(".deb") || name.ends_with(".deb.part") ||
                                           name.ends_with(std::string(".deb") + kSignatureSuffix));
}

// The home the password database gives this user: where the root step looks.
std::string passwd_home() {
  // $HOME is not consulted, since it can differ from the database entry. getpwuid_r reports an
  // unknown user as success with a null `found`, so both are tested. The strings point into `buf`,
  // which is why the path is returned as a copy. An empty result means no home is known.
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir) return {};
  return pw.pw_dir;
}

// Undoes what a killed update left behind. If another process holds the lock, the files belong to
// a running update and nothing is touched.
void clean_updates_folder(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  UniqueFd lock = lock_updates(dir);
  if (!lock) return;
  fs::path list = dir / kStagedList;
  UniqueFd in(::open(list.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string staged;
  if (in && read_all(in.get(), staged, 1 << 20)) {
    std::istringstream lines(staged);
    for (std::string line; std::getline(lines, line);) {
      fs::path target(line);
      // The list holds absolute paths of files, so a line of any other form is skipped and not
      // resolved against the current directory.
      if (!target.is_absolute() || !target.has_filename()) continue;
      // The search is limited to temporaries of this one file name; a similar-looking file that
      // belongs to another name in the same folder stays.
      remove_stale_temporaries(target.parent_path().string(), {target.filename().string()});
      std::string link = link_temporary(target);
      // Only a symbolic link is removed here, because the updater makes nothing else under this
      // name.
      if (fs::is_symlink(fs::symlink_status(link, ec))) fs::remove(link, ec);
    }
  }
  remove_quietly(dir / kUnpacked);
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_download(it->path().filename().string())) fs::remove(it->path(), ec);
  // Last, so that a cleanup cut short is done again next time.
  fs::remove(list, ec);
}

}  // namespace

// Covers the folders of both kinds of install, whatever kind this copy is now. When the two paths
// are the same folder it is done once. If they cannot be compared because one is missing, the
// second call still runs and returns at once for a folder that does not exist.
void remove_update_leftovers(const fs::path& data_dir) {
  if (!data_dir.empty()) clean_updates_folder(data_dir / "updates");
  // A package install downloads below the home the password database names.
  std::string home = passwd_home();
  std::error_code ec;
  if (!home.empty() && !fs::equivalent(data_dir / "updates", package_updates_folder(home), ec))
    clean_updates_folder(package_updates_folder(home));
}

namespace {

// A release "major.minor.patch", or a build after it "major.minor.patch+tag"
// (letters, digits and dots: "0.1.53+git20261216.542.6a9bbf3").
bool is_version(const std::string& t) {
  // sscanf checks the shape and `used` tells how far it read; the numbers themselves are not
  // needed. Since %lu also accepts spaces and signs, a character other than a digit or dot before
  // `used` refuses texts such as "1.-2.3".
  unsigned long v[3];
  int used = 0;
  if (std::sscanf(t.c_str(), "%lu.%lu.%lu%n", &v[0], &v[1], &v[2], &used) != 3 ||
      t.find_first_not_of("0123456789.") < static_cast<std::size_t>(used))
    return false;
  std::string_view rest = std::string_view(t).substr(static_cast<std::size_t>(used));
  if (rest.empty()) return true;
  return rest.size() > 1 && rest[0] == '+' &&
         rest.find_first_not_of("0123456789.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 1) ==
             std::string_view::npos;
}

// dpkg's order of version texts, so that the updater and the package
// manager agree on which build is newer: non-digit runs compare by
// character (letters before other signs), digit runs by number.
int dpkg_order(std::string_view a, std::string_view b) {
  // The end of the text and a digit both weigh 0, so '~' sorts before the end and everything else
  // after it. Comparing "0.1.53" with "0.1.53+git1" sets 0 against 43 + 256, so the tagged build
  // is the newer one.
  auto weight = [](std::string_view s, std::size_t i) -> int {
    if (i >= s.size()) return 0;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isdigit(c)) return 0;
    if (std::isalpha(c)) return c;
    if (c == '~') return -1;
    return c + 256;
  };
  auto digit = [](std::string_view s, std::size_t i) {
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Every non-digit has a weight other than 0. If one text is still in its non-digit run while
    // the other has reached a digit or its end, the weights differ and the answer is given here.
    while ((i < a.size() && !digit(a, i)) || (j < b.size() && !digit(b, j))) {
      int x = weight(a, i), y = weight(b, j);
      if (x != y) return x < y ? -1 : 1;
      ++i;
      ++j;
    }
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    // After leading zeros the longer digit run is the larger number, so the first differing digit
    // counts only when both runs end together. For 9 against 53 `first` is 4, but the second text
    // still has a digit left and is therefore the newer one.
    int first = 0;
    while (digit(a, i) && digit(b, j)) {
      if (!first) first = a[i] - b[j];
      ++i;
      ++j;
    }
    if (digit(a, i)) return 1;
    if (digit(b, j)) return -1;
    if (first) return first < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace

// Both texts must pass is_version before they are ordered. Only the sign of the result matters;
// "1.02.0" and "1.2.0" give 0 because leading zeros are skipped.
Result<int> compare_versions(const std::string& a, const std::string& b) {
  for (const auto& t : {a, b})
    if (!is_version(t)) return Error{fmt::format("\"{}\" is not a version of the form major.minor.patch", t)};
  return dpkg_order(a, b);
}

// `keys` is in order of preference. Any missing or mistyped field makes the whole manifest an
// error, so a Release that comes back has every required field.
Result<Release> parse_manifest(const std::string& body, const std::vector<std::string>& keys) {
  auto bad = [](const std::string& why) { return Error{"The update manifest is not valid: " + why}; };
  auto parsed = parse_json(body);
  if (!parsed || !parsed->value.is_object()) return bad("not a JSON object");
  // Readers that keep the first of two equal keys would see another release.
  if (!parsed->duplicate_keys.empty())
    return bad(fmt::format("\"{}\" is given more than once", *parsed->duplicate_keys.begin()));
  const Json& j = parsed->value;
  // An absent optional text reads as empty.
  auto text = [&](const Json& o, const char* key, bool required, std::string& out) -> Result<void> {
    // An explicit null is treated like an absent key. The contains test comes first so that a
    // missing key is reported and not looked up.
    if (!o.contains(key) || o[key].is_null()) {
      if (required) return bad(fmt::format("missing \"{}\"", key));
      return {};
    }
    if (!o[key].is_string()) return bad(fmt::format("\"{}\" is not a text", key));
    out = o[key].get<std::string>();
    return {};
  };
  Release r;
  for (auto [key, required, out] : {std::tuple{"version", true, &r.version},
                                    std::tuple{"date", false, &r.date}, std::tuple{"notes", false, &r.notes}})
    if (auto read = text(j, key, required, *out); !read) return read.error();
  if (!j.contains("platforms") || !j["platforms"].is_object()) return bad("missing \"platforms\"");
  // Walks `keys` and not the manifest, so an entry for this exact distribution wins over the
  // general one whatever their order in the file.
  auto chosen = std::find_if(keys.begin(), keys.end(),
                             [&](const std::string& k) { return j["platforms"].contains(k); });
  if (chosen == keys.end()) {
    std::string names;
    for (const auto& k : keys) names += (names.empty() ? "" : ", ") + k;
    return Error{fmt::format("The update manifest names no release for this platform ({})", names)};
  }
  const Json& p = j["platforms"][*chosen];
  if (!p.is_object()) return bad(fmt::format("\"{}\" is not an object", *chosen));
  for (auto [key, out] : {std::pair{"url", &r.url}, std::pair{"signature", &r.signature}})
    if (auto read = text(p, key, true, *out); !read) return read.error();
  // Refuses negative, fractional and quoted sizes. A size of 0 passes here and is refused by
  // download, along with sizes over its maximum.
  if (!p.contains("size") || !p["size"].is_number_unsigned()) return bad("missing \"size\"");
  r.size = p["size"].get<std::uint64_t>();
  // Used for its validation only; the order is ignored. It matters beyond comparing, because
  // download puts the version into file names and no '/' gets through is_version.
  if (auto version = compare_versions(r.version, "0.0.0"); !version) return version.error();
  return r;
}

// A file that cannot be opened leaves all fields empty, which manifest_keys turns into the general
// platform key alone. If a key is repeated, the last line wins.
OsRelease read_os_release(const fs::path& file) {
  OsRelease os;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string key = trim(std::string_view(line).substr(0, eq));
    std::string raw = trim(std::string_view(line).substr(eq + 1)), value;
    // A quoted value drops its quotes; inside double quotes a backslash
    // escapes the next character.
    char quote = raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0] ? raw[0] : 0;
    if (quote) raw = raw.substr(1, raw.size() - 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Skips to the escaped character, which is then added like any other. A backslash at the
      // very end has nothing to escape and is kept.
      if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    if (key == "ID")
      os.id = value;
    else if (key == "VERSION_ID")
      os.version_id = value;
    else if (key == "VERSION_CODENAME")
      os.codename = value;
  }
  return os;
}

OsRelease running_os_release() {
  // The second path is the standard fallback location. Passing an error code keeps a failed lookup
  // from throwing.
  std::error_code ec;
  return read_os_release(fs::exists("/etc/os-release", ec) ? "/etc/os-release" : "/usr/lib/os-release");
}

std::vector<std::string> manifest_keys(const OsRelease& os) {
  // os-release restricts these to lower-case letters, digits, '.', '_' and
  // '-'; anything else is no key of ours.
  auto plain = [](const std::string& v) {
    return !v.empty() && v.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos;
  };
  // The most specific key comes first. With ID ubuntu and VERSION_ID 24.04 the first key ends in
  // "-ubuntu24.04"; with ID debian, no version and codename trixie it ends in "-debian-trixie".
  // The plain platform always follows, so the list is never empty.
  std::vector<std::string> keys;
  if (plain(os.id)) {
    if (plain(os.version_id))
      keys.push_back(fmt::format("{}-{}{}", kPlatform, os.id, os.version_id));
    else if (plain(os.codename))
      keys.push_back(fmt::format("{}-{}-{}", kPlatform, os.id, os.codename));
  }
  keys.emplace_back(kPlatform);
  return keys;
}

InstallTarget detect_install_target(const fs::path& exe, const std::string& program_path) {
  InstallTarget t;
  t.exe = exe;
  // Two levels up from the program: /opt/v/bin/vextorin gives /opt/v. Files from the release's
  // usr/ folder are later placed below this.
  t.prefix = exe.parent_path().parent_path();
  if (exe.string().rfind("/usr/bin/", 0) == 0) {
    // Being in /usr/bin is not enough: dpkg must also list the file as belonging to a package. If
    // the query fails or cannot be run, the kind keeps its default.
    auto r = run_capture({"dpkg-query", "-S", exe.string()}, std::chrono::seconds(20), nullptr, program_path);
    if (r.success()) t.kind = InstallTarget::Kind::Package;
  }
  return t;
}

Updater::Updater(Settings settings, std::string running_version, fs::path data_dir, InstallTarget target)
    : settings_(std::move(settings)),
      running_(std::move(running_version)),
      data_dir_(std::move(data_dir)),
      target_(std::move(target)) {}

// Returns an empty optional when nothing newer is offered. An error before the comparison leaves
// the previously held release as it was.
Result<std::optional<Release>> Updater::check() {
  if (settings_.endpoint.empty()) return Error{"No update endpoint is configured"};
  auto got = fetch(settings_.endpoint, settings_, kMaxManifestBytes, nullptr, "update manifest");
  if (!got) return got.error();
  if (!*got) return Error{"The update manifest is larger than 1 MiB"};
  auto r = parse_manifest((*got)->body, manifest_keys(running_os_release()));
  if (!r) return r.error();
  // Taken only after the network work, so a slow server does not block another thread that needs
  // `held_`.
  std::lock_guard lk(mu_);
  auto order = compare_versions(r->version, running_);
  if (!order) return order.error();
  if (*order <= 0) {
    // Forgets an earlier offer, so that a release the manifest no longer presents as newer is not
    // installed from memory.
    held_.reset();
    return std::optional<Release>();
  }
  // Copied here first, because the next line moves the release out.
  held_ = *r;
  return std::optional<Release>(std::move(*r));
}

// Expects the updates folder to exist and to be locked by the caller. Size, key and signature
// format are checked before anything is fetched, so an unusable manifest or build costs no
// download. On success `sha256` describes exactly the bytes that were verified.
Result<fs::path> Updater::download(const Release& r, std::string& sha256) {
  if (r.size == 0 || r.size > kMaxReleaseBytes)
    return Error{fmt::format("The release size ({} bytes) is outside the allowed 1 to {} bytes", r.size,
                             kMaxReleaseBytes)};
  auto key = parse_embedded_public_key(settings_.pubkey);
  if (!key) return Error{"The release key of this build is not usable: " + key.error().text};
  auto sig = parse_signature(r.signature);
  if (!sig) return Error{"The release signature is not valid: " + sig.error().text};

  fs::path dir = updates_dir();
  std::error_code ec;
  // The .part name stays until every check has passed, so a file ending in .deb here is one that
  // was verified. Opening it again truncates what an earlier attempt left.
  fs::path part = dir / fmt::format("vextorin-{}.deb.part", r.version);
  std::FILE* f = std::fopen(part.c_str(), "wbe");
  if (!f) return Error{fmt::format("Cannot write {}: {}", part.string(), os_error_text(errno))};
  // The size from the manifest doubles as the transfer limit, so an endless response cannot fill
  // the disk.
  auto fetched = fetch(r.url, settings_, r.size, f, "release download");
  if (!fetched) {
    std::fclose(f);
    remove_quietly(part);
    return fetched.error();
  }
  std::optional<HttpsResponse>& got = *fetched;
  // Buffered data may fail to reach the disk only at this stage, for example when it is full. The
  // first error is kept because a later call can overwrite errno, and the file is closed whatever
  // happened.
  int flush_error = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 ? 0 : errno;
  if (std::fclose(f) != 0 && !flush_error) flush_error = errno;
  auto refuse = [&](const std::string& why) {
    remove_quietly(part);
    return Error{why + "; the update was not installed"};
  };
  // Has to come before the length test below, which reads the response and would find none in this
  // case.
  if (!got)
    return refuse(fmt::format("The release download is larger than the {} bytes the manifest names", r.size));
  if (flush_error) return refuse("Writing the release download failed: " + os_error_text(flush_error));
  // The limit has ruled out a longer file, so a difference here means the transfer ended early.
  if (got->received != r.size)
    return refuse(fmt::format("The release download ended after {} of {} bytes", got->received, r.size));
  auto verified = verify_file(*key, *sig, part);
  if (!verified)
    return refuse("The release does not verify against the release key (" + verified.error().text + ")");
  sha256 = std::move(*verified);
  // The trusted comment is relied on only after the signature has been checked. This refuses a
  // properly signed 98.0.0 that the manifest offers as 99.0.0, which the signature alone would let
  // through.
  if (!trusted_version_is(sig->trusted_comment, r.version))
    return refuse(fmt::format("The signed release is not version {}", r.version));
  fs::path done = dir / fmt::format("vextorin-{}.deb", r.version);
  // Both names are in the same folder, so this is a plain rename and the verified bytes are not
  // copied again.
  fs::rename(part, done, ec);
  if (ec) return refuse("Keeping the release download failed: " + ec.message());
  return done;
}

Result<void> Updater::download_and_install() {
  std::optional<Release> r;
  {
    // The lock is limited to this copy. check takes `mu_` itself further down, so it must not
    // still be held there.
    std::lock_guard lk(mu_);
    r = held_;
  }
  if (!r) {
    auto checked = check();
    if (!checked) return checked.error();
    r = std::move(*checked);
  }
  if (!r) return Error{fmt::format("No newer release than {} is available", running_)};
  // Repeated because the release may come from an earlier check; nothing is downloaded unless it
  // is still newer than the running version.
  auto order = compare_versions(r->version, running_);
  if (!order) return order.error();
  if (*order <= 0)
    return Error{fmt::format("Release {} is not newer than the running version {}", r->version, running_)};
  fs::path dir = updates_dir();
  if (dir.empty()) return Error{"The application data directory could not be determined"};
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error{fmt::format("Cannot create {}: {}", dir.string(), ec.message())};
  fs::permissions(dir, fs::perms::owner_all, ec);
  // The lock is on the directory, so that has to exist first. It is held until this method returns
  // and so covers the download, the installation and the removal of the package.
  UniqueFd lock = lock_updates(dir);
  if (!lock) return Error{"Another Vextorin process is installing an update"};
  std::string sha256;
  auto deb = download(*r, sha256);
  if (!deb) return deb.error();
  auto installed = target_.kind == InstallTarget::Kind::Package ? install_package(*deb, sha256, r->signature)
                                                                : install_user_copy(*deb);
  // The package is removed whether or not the installation worked, so a later attempt downloads
  // and verifies it again.
  remove_quietly(*deb);
  return installed;
}

// A package install keeps its downloads where the root step looks for them.
fs::path Updater::updates_dir() const {
  // The root step does not see this process's data folder setting, so both sides derive the path
  // from the password database. An empty path tells the caller that no folder could be determined.
  if (target_.kind == InstallTarget::Kind::Package) {
    std::string home = passwd_home();
    return home.empty() ? fs::path() : fs::path(package_updates_folder(home));
  }
  return data_dir_.empty() ? fs::path() : data_dir_ / "updates";
}

namespace {

// The text for pkexec's own failures (exit code 126 or 127), told apart by
// what it wrote.
std::string prompt_failure_text(int exit_code, const std::string& pkexec_err) {
  const std::string tail = "; the update was not installed";
  // The texts are searched before the exit code is considered, because 127 stands for several
  // different failures. Whatever matches none of them is reported with the first line pkexec
  // wrote.
  if (pkexec_err.find("Error getting authority") != std::string::npos)
    return "The administrator prompt could not be shown because the system's authorization service "
           "(polkit) is not available" +
           tail;
  if (pkexec_err.find("Error creating textual authentication agent") != std::string::npos)
    return "The administrator prompt could not be shown because no authentication agent is running" + tail;
  if (exit_code == 126 || pkexec_err.find("Not authorized") != std::string::npos)
    return "The administrator prompt was cancelled or refused" + tail;
  std::string first = trim(sanitize_utf8(pkexec_err.substr(0, pkexec_err.find('\n'))));
  return "The administrator prompt failed" + (first.empty() ? "" : ": " + first) + tail;
}

}  // namespace

// The package goes to the root step with the SHA-256 of the verified bytes
// and its signature beside it; the step checks both again on a copy of its
// own and installs only that copy.
Result<void> Updater::install_package(const fs::path& deb, const std::string& sha256,
                                      const std::string& signature) {
  fs::path step = target_.prefix / kInstallStep;
  // Checked before the signature is written and the prompt is shown, so a missing part gets its
  // own message and the user is not asked for a password in vain.
  if (::access(kPkexecPath, X_OK) != 0) return Error{kPkexecMissing};
  if (::access(step.c_str(), X_OK) != 0)
    return Error{fmt::format("The installer {} is missing; reinstall Vextorin to update it", step.string())};
  // The root step looks for the signature under the package's name plus this suffix, so it has to
  // be complete on disk before pkexec starts.
  fs::path sig = deb.string() + kSignatureSuffix;
  if (auto saved = save_file_atomically(sig.string(), signature, {.mode = 0600}); !saved)
    return Error{
        fmt::format("Cannot write {}: {}; the update was not installed", sig.string(), saved.error().text)};
  // The time limit also covers the wait for the user to answer the prompt, hence its length.
  auto r = run_capture({kPkexecPath, step.string(), deb.string(), sha256}, std::chrono::minutes(30));
  // Done before the outcome is examined, so that none of the returns below leaves the signature
  // file behind.
  remove_quietly(sig);
  // Covers pkexec disappearing between the access check and the start.
  if (r.spawn_error == ENOENT) return Error{kPkexecMissing};
  if (r.spawn_error) return Error{"Starting pkexec failed: " + os_error_text(r.spawn_error)};
  auto code = r.exit_code();
  const std::string tail = "; the update was not installed";
  // The step's last line says why it stopped.
  std::string said = trim(sanitize_utf8(r.err));
  // With "unpacking\nno space" this gives "no space"; a text without a newline is used whole.
  std::string reason = trim(said.substr(said.rfind('\n') == std::string::npos ? 0 : said.rfind('\n') + 1));
  // These two codes are pkexec's own and have to be handled before the step's. A process ended by
  // a signal has no exit code, matches none of these comparisons and is caught by the general
  // failure below.
  if (code == 126 || code == 127) return Error{prompt_failure_text(*code, r.err)};
  if (code == kStepNotVerified)
    return Error{"The downloaded package changed after its signature was checked" + tail};
  if (code == kStepRefused) return Error{"The installer refused the package: " + reason + tail};
  if (code == kStepBusy)
    return Error{"The installer could not install the package: " + reason +
                 "; the update was not installed. Try again once the other installation has finished"};
  if (!r.success()) return Error{"Installing the package failed: " + said};
  return {};
}

namespace {

// Writes a copy of `src` (with its mode) as the uncommitted new content of `dst`.
int copy_beside(const fs::path& src, const fs::path& dst, std::unique_ptr<AtomicFile>& out) {
  // Returns 0 or an errno value. On success `out` holds the finished but uncommitted copy and
  // `dst` is still unchanged; the caller decides when to commit it.
  UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st = {};
  if (!in || ::fstat(in.get(), &st) != 0) return errno;
  SaveOptions opts;
  // The permission bits of the unpacked file are carried over, which is what keeps the new program
  // executable.
  opts.mode = st.st_mode & 07777;
  opts.exact_mode = true;
  auto opened = AtomicFile::open(dst.string(), opts);
  if (!opened) return opened.error().code;
  out = std::move(*opened);
  std::string buf(1 << 16, '\0');
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (auto w = out->write(std::string_view(buf.data(), static_cast<std::size_t>(n))); !w)
      return w.error().code;
  }
}

}  // namespace

// Unpacks the package's files and moves them over this copy's own files.
// Each file is first written beside its target, so every rename stays on one
// file system; the program itself is renamed last. A failure before the
// renames leaves the old version as it was.
Result<void> Updater::install_user_copy(const fs::path& deb) {
  fs::path bin = target_.exe.parent_path();
  // Replacing a file by rename needs write access to its folder, not to the file, so the folder is
  // what gets tested.
  if (::access(bin.c_str(), W_OK) != 0)
    return Error{
        fmt::format("This copy of Vextorin in {} cannot be changed by this user; update it where it "
                    "was installed",
                    bin.string())};
  fs::path stage = data_dir_ / "updates" / kUnpacked;
  fs::path list = data_dir_ / "updates" / kStagedList;
  // Files from an earlier unpacking would otherwise mix with the new ones and be installed as part
  // of this release.
  remove_quietly(stage);
  // -x only extracts the files; the package's maintainer scripts are not run, and dpkg's database
  // does not learn of the change.
  auto x = run_capture({"dpkg-deb", "-x", deb.string(), stage.string()}, std::chrono::minutes(5), nullptr,
                       settings_.program_path);
  if (!x.success()) {
    remove_quietly(stage);
    return Error{"Unpacking the release failed: " +
                 (x.spawn_error ? os_error_text(x.spawn_error) : trim(sanitize_utf8(x.err)))};
  }
  // The package's usr/ folder corresponds to the prefix, so usr/bin/x becomes <prefix>/bin/x.
  // Files the package has outside usr/ are not installed.
  fs::path root = stage / "usr";
  fs::path program_rel = fs::path("bin") / target_.exe.filename();
  std::error_code ec;
  // The program is looked up under the name this copy runs as. Without this test the other files
  // would be replaced while the old program stayed.
  if (!fs::is_regular_file(root / program_rel, ec)) {
    remove_quietly(stage);
    return Error{"The release does not contain " + program_rel.string()};
  }
  // Regular files go through an atomic save; a link is made beside its
  // target and renamed in the same way.
  struct Staged {
    fs::path dst;
    // Set for a regular file; null marks a symbolic link, whose temporary path is then in `link`.
    std::unique_ptr<AtomicFile> file;
    fs::path link;
  };
  std::vector<Staged> staged;
  // Clearing the vector gives up the uncommitted copies, while links have no owner object and are
  // removed by path. The list goes last, so an interruption here still leaves the next start able
  // to find the rest.
  auto unstage = [&] {
    for (auto& s : staged)
      if (!s.file) remove_quietly(s.link);
    staged.clear();
    remove_quietly(stage);
    remove_quietly(list);
  };
  // Writes every new file beside its target; an error code and the path it concerns on failure.
  auto prepare = [&](fs::path& failed) -> std::error_code {
    auto at = [&](const fs::path& p, std::error_code e) {
      failed = p;
      return e;
    };
    std::error_code err;
    std::vector<fs::path> files;
    // Until a more exact path is known, an error from walking the tree is reported against its
    // root.
    failed = root;
    for (auto it = fs::recursive_directory_iterator(root, err);
         !err && it != fs::recursive_directory_iterator(); it.increment(err)) {
      fs::file_status st = it->symlink_status(err);
      if (err) return at(it->path(), err);
      // Directories are not collected; they are created below as parents of the files, so an empty
      // one in the package is not carried over. A link to a directory counts as a link.
      if (!fs::is_regular_file(st) && !fs::is_symlink(st)) continue;
      files.push_back(fs::relative(it->path(), root, err));
      if (err) return at(it->path(), err);
    }
    if (err) return err;
    // The program last.
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& p) { return p != program_rel; });
    std::string targets;
    for (const auto& rel : files) targets += (target_.prefix / rel).string() + "\n";
    // Saved before the first temporary is made. In the other order, a kill in between would leave
    // files beside their targets that nothing could find again.
    if (auto saved = save_file_atomically(list.string(), targets, {.mode = 0600}); !saved)
      return at(list, std::error_code(saved.error().code, std::generic_category()));
    for (const auto& rel : files) {
      fs::path src = root / rel;
      Staged s{target_.prefix / rel, nullptr, {}};
      fs::create_directories(s.dst.parent_path(), err);
      if (err) return at(s.dst.parent_path(), err);
      // From here an error concerns the copying, so the message names the unpacked file and not
      // the target folder.
      failed = src;
      if (fs::is_symlink(fs::symlink_status(src, err))) {
        s.link = link_temporary(s.dst);
        // copy_symlink fails if the name is already taken, as it would be after an interrupted
        // update.
        remove_quietly(s.link);
        fs::copy_symlink(src, s.link, err);
      } else if (!err) {
        if (int e = copy_beside(src, s.dst, s.file)) err = std::error_code(e, std::generic_category());
      }
      if (err) return err;
      staged.push_back(std::move(s));
    }
    return {};
  };
  fs::path failed;
  if (std::error_code err = prepare(failed)) {
    unstage();
    return Error{std::string("Preparing the new files failed: ") + err.message() + " (" + failed.string() +
                 ")"};
  }
  // Follows the order in which the files were staged, so the program is replaced after everything
  // it comes with. If one replacement fails, the files already renamed stay new and the remaining
  // ones are given up.
  for (auto& s : staged) {
    int err = 0;
    if (s.file) {
      err = error_code_of(s.file->commit());
    } else {
      fs::rename(s.link, s.dst, ec);
      err = ec.value();
    }
    if (err) {
      // Copied first, because unstage clears the vector that `s` refers to.
      std::string dst = s.dst.string();
      unstage();
      return Error{fmt::format("Replacing {} failed: {}", dst, std::generic_category().message(err))};
    }
  }
  staged.clear();
  remove_quietly(stage);
  // Removed last: if the process dies just before, the next start finds the list, has no
  // temporaries left to remove and finishes the job.
  remove_quietly(list);
  return {};
}

// Replaces this process with the program at `exe`, keeping its process id, and so returns only
// when that failed, with the reason. The pointers borrow from `args`, which must stay alive and
// unchanged until the call. The first argument is the program name, and `exe` stands in if the
// list is empty.
std::string relaunch(const fs::path& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(exe.c_str()));
  // execv finds the end of the list by this null. The descriptors are then marked to close on exec
  // and not closed at once, so they remain usable if the start fails.
  argv.push_back(nullptr);
  // Nothing of this process but the standard descriptors reaches the new one.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The new program raises its own limit from the one we were started with.
  restore_start_open_file_limit();
  ::execv(exe.c_str(), argv.data());
  return os_error_text(errno);
}

}  // namespace vx::update
