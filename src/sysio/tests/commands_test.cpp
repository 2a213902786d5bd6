#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/capture_program.hpp"
#include "sysio/sysio.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/elevate.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// Dialogs answer what the test says; the clipboard and printing are recorded.
class FakeDesktop : public DesktopServices {
 public:
  std::optional<std::string> answer;
  bool closed = false;
  std::vector<std::string> proposed;
  std::vector<std::string> titles;
  std::vector<std::string> copied;
  int prints = 0;
  Result<std::optional<std::string>> save_dialog(const std::string& title, const std::string& name,
                                                 const std::vector<FileFilter>&) override {
    titles.push_back(title);
    proposed.push_back(name);
    if (closed) return Error{"channel closed"};
    return answer;
  }
  Result<std::optional<std::string>> open_dialog(const std::string&,
                                                 const std::vector<FileFilter>&) override {
    return std::optional<std::string>();
  }
  Result<void> copy_text(const std::string& t) override {
    copied.push_back(t);
    return {};
  }
  Result<void> print(const WindowRef&) override {
    ++prints;
    return {};
  }
};

class Sysio : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app->set_desktop(desk);
    dir = testkit::make_temp_dir("vx-sysio");
  }
  void TearDown() override { fs::remove_all(dir); }
  testkit::Harness h{register_sysio_commands};
  std::shared_ptr<FakeDesktop> desk = std::make_shared<FakeDesktop>();
  std::string dir;
};

}  // namespace

TEST_F(Sysio, SaveWritesReplacesOrCancels) {
  std::string path = dir + "/report.md";
  desk->answer = std::nullopt;
  auto a = h.call("save_text_file", R"({"filename":"report.md","contents":"x"})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, false);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(desk->proposed.back(), "report.md");

  // The user's own files that merely look like temporaries are never touched.
  const char* lookalikes[] = {"report.md.tmp", "report.md.tmp-abc123",
                              ".report.md.4000000.0123456789abcdef.tmp"};
  for (const char* n : lookalikes) std::ofstream(dir + "/" + n) << "user's";
  desk->answer = path;
  a = h.call("save_text_file", R"({"filename":"report.md","contents":"a much longer first content"})");
  EXPECT_EQ(a.value, true);
  a = h.call("save_text_file", R"({"filename":"report.md","contents":"short"})");
  EXPECT_EQ(a.value, true);
  EXPECT_EQ(testkit::read_file(path), "short");
  a = h.call("save_text_file", R"({"filename":"report","contents":""})");
  EXPECT_EQ(a.value, true);
  EXPECT_EQ(testkit::read_file(path), "");
  EXPECT_EQ(desk->proposed.back(), "report");
  // No temporary sibling is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
  for (const char* n : lookalikes) EXPECT_EQ(testkit::read_file(dir + "/" + n), "user's");

  std::string png = dir + "/topology.png";
  desk->answer = png;
  a = h.call("save_binary_file", R"({"filename":"topology.png","data":[137,80,78,71]})");
  EXPECT_EQ(a.value, true);
  EXPECT_EQ(testkit::read_file(png), "\x89PNG");
}

// The dialog says what is saved: the page's title, else the proposed name.
TEST_F(Sysio, SaveDialogTitles) {
  desk->answer = std::nullopt;
  struct Case {
    const char* command;
    const char* args;
    const char* title;
  } cases[] = {
      {"save_text_file", R"({"filename":"report.md","contents":"x","title":"Save Health Report"})",
       "Save Health Report"},
      {"save_binary_file", R"({"filename":"topology.png","data":[1],"title":"Save Topology Picture"})",
       "Save Topology Picture"},
      {"save_text_file", R"({"filename":"report.md","contents":"x"})", "Save report.md"},
      {"save_text_file", R"({"filename":"report.md","contents":"x","title":null})", "Save report.md"},
      {"save_text_file", R"({"filename":"","contents":"x"})", "Save File"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(h.call(c.command, c.args).ok) << c.args;
    EXPECT_EQ(desk->titles.back(), c.title) << c.args;
  }
  EXPECT_TRUE(h.call("save_text_file", R"({"filename":"a","contents":"x","title":7})")
                  .error.starts_with("invalid args `title` for command `save_text_file`: "));
}

TEST_F(Sysio, SaveFailuresAnswerTexts) {
  std::size_t before = desk->proposed.size();
  for (const char* bad : {R"({"filename":"a","data":[1,256]})", R"({"filename":"a","data":[-1]})",
                          R"({"filename":"a","data":"abc"})"}) {
    auto a = h.call("save_binary_file", bad);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.error.starts_with("invalid args `data` for command `save_binary_file`: ")) << a.error;
  }
  EXPECT_EQ(desk->proposed.size(), before);  // no dialog opened

  desk->closed = true;
  EXPECT_EQ(h.call("save_text_file", R"({"filename":"a","contents":"x"})").error, "channel closed");
  desk->closed = false;

  desk->answer = dir + "/no/such/dir/file.txt";
  EXPECT_EQ(h.call("save_text_file", R"({"filename":"a","contents":"x"})").error,
            "Could not save " + dir + "/no/such/dir/file.txt: No such file or directory");
  desk->answer = dir;  // a directory
  EXPECT_EQ(h.call("save_text_file", R"({"filename":"a","contents":"x"})").error,
            "Could not save " + dir + ": Is a directory");
}

TEST_F(Sysio, ClipboardPrintPermissionsAndCaptureDriver) {
  EXPECT_EQ(h.call("copy_text", R"({"text":"10.0.0.1"})").value, nullptr);
  EXPECT_EQ(desk->copied, std::vector<std::string>{"10.0.0.1"});
  EXPECT_EQ(h.call("copy_text", "{}").error,
            "invalid args `text` for command `copy_text`: command copy_text missing required key text");
  EXPECT_EQ(h.call("print_page").value, nullptr);
  EXPECT_EQ(desk->prints, 1);

  for (const char* p : {"location", "Location", "camera", ""}) {
    Json args{{"permission", p}};
    EXPECT_EQ(h.call_json("check_permission", args).value, "notRequired") << p;
    EXPECT_EQ(h.call_json("request_permission", args).value, "notRequired") << p;
  }
  EXPECT_EQ(h.call("open_privacy_settings").value, nullptr);
  EXPECT_EQ(h.call("is_npcap_available", R"({"x":1})").value, true);
  EXPECT_EQ(h.call("install_npcap").error, "Npcap installation is only supported on Windows.");
}

// pkexec replaced by a script named in the elevation setting; decoys of
// pkexec and setcap sit first in the user's programs, where neither may be
// looked for. The capture program is looked for only beside the running program
// (this test), so a stand-in is put there.
class CaptureFix : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-bpf");
    h.set(ProgramPath{dir + ":" + ProgramPath{}.folders});
    for (const char* decoy : {"pkexec", "setcap"})
      testkit::write_script(dir + "/" + decoy, "#!/bin/sh\necho \"$0\" >> " + dir + "/decoys\n");
    fs::create_directories(dir + "/admin");
    pkexec = dir + "/admin/pkexec";
    h.set(Elevation{pkexec, kRootPath});
    // Tests of this fixture run in parallel: the same content, put by a
    // rename within the folder (the temporary folder may be another file
    // system).
    auto beside = fs::read_symlink("/proc/self/exe").parent_path() / "vextorin-capture";
    auto part = beside.string() + ".part-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    testkit::write_script(part, "#!/bin/sh\nexit 0\n");
    fs::rename(part, beside);
  }
  void TearDown() override {
    EXPECT_FALSE(fs::exists(dir + "/decoys")) << testkit::read_file(dir + "/decoys");
    fs::remove_all(dir);
  }

  // A pkexec that runs the command for real as root (PKEXEC_UID nobody) in
  // a mount namespace whose /etc is a copy and whose /mnt is a fresh root-only
  // tmpfs: `setup` places a program there (the one handed is $VX_HANDED),
  // which the command then gets in place of the one handed. Its owner, mode,
  // capabilities and the group are written to dir/after (of `file`, by
  // default the program).
  void real_pkexec(const std::string& setup, const std::string& program, std::string file = {}) {
    if (file.empty()) file = program;
    auto probe = testkit::sh("unshare -m true 2>&1");
    ASSERT_TRUE(probe.success()) << "the pkexec stand-in needs a mount namespace (unshare -m): " << probe.out;
    // Other tests add users meanwhile: their lock files come and go under
    // /etc, which tar answers with 1 (files changed or removed), not 2.
    testkit::must("tar --ignore-failed-read -C / -cf " + dir +
                  "/etc.tar etc 2>/dev/null; [ $? -le 1 ] && tar -C " + dir + " -xf " + dir +
                  "/etc.tar && rm " + dir + "/etc.tar");
    testkit::write_script(dir + "/inside",
                          "#!/bin/sh\nmount --bind '" + dir +
                              "/etc' /etc && mount -t tmpfs -o mode=0755 tmpfs /mnt || exit 90\n" + setup +
                              " || exit 91\n\"$@\"\nrc=$?\n{ stat -c '%U:%G %a' '" + file + "'; getcap '" +
                              file + "'; getent group vextorin-capture; } > '" + dir +
                              "/after' 2>&1\nexit $rc\n");
    testkit::write_script(pkexec, "#!/bin/sh\nexport VX_HANDED=\"$5\" PKEXEC_UID=65534\nexec unshare -m " +
                                      dir + "/inside \"$1\" \"$2\" \"$3\" \"$4\" '" + program + "'\n");
  }
  std::string after() { return testkit::read_file(dir + "/after"); }

  testkit::Harness h{register_sysio_commands};
  std::string dir, pkexec;
};

TEST_F(CaptureFix, RefusedPromptAnswersTheToolsMessage) {
  testkit::write_script(pkexec,
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir +
                            "/args\"\necho 'Error executing command as another user: Not authorized' >&2\n"
                            "exit 127\n");
  auto a = h.call("fix_bpf_permissions");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error,
            "Elevation cancelled or failed: Error executing command as another user: Not authorized\n");
  std::string args = testkit::read_file(dir + "/args");
  // A fixed script, and the capture program as its argument: never the window process.
  EXPECT_TRUE(args.starts_with(find_program_in("sh", kRootPath) + "\n-c\nset -e\n")) << args;
  EXPECT_TRUE(args.ends_with("\nvextorin-capture\n" + capture_program_path() + "\n")) << args;
  EXPECT_TRUE(capture_program_path().ends_with("/vextorin-capture")) << capture_program_path();
}

// The approved script run for real as root on a copy of the program in
// folders only root may change: the program goes to root and the group
// vextorin-capture with mode 0750 and the capabilities, and the user who
// asked joins the group.
TEST_F(CaptureFix, ApprovedFixGivesTheProgramToTheGroupAndAddsTheUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  std::string program = "/mnt/libexec/vextorin/vextorin-capture";
  real_pkexec("mkdir -p /mnt/libexec/vextorin && cp \"$VX_HANDED\" " + program + " && chmod 0755 " + program,
              program);
  auto a = h.call("fix_bpf_permissions");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, nullptr);
  // root:vextorin-capture 750, the capabilities, vextorin-capture:x:<gid>:nobody
  std::string out = after();
  EXPECT_TRUE(out.starts_with("root:vextorin-capture 750\n" + program + " cap_net_admin,cap_net_raw=ep\n" +
                              "vextorin-capture:x:"))
      << out;
  EXPECT_TRUE(out.ends_with(":nobody\n")) << out;
  // Host /etc untouched.
  EXPECT_EQ(testkit::sh("getent group vextorin-capture").out, "");
}

// A program that its user or anyone but root could swap, or a path that is
// not the one checked, is refused before anything changes: no owner, mode,
// capability or group. The answer says capture needs the installed package.
TEST_F(CaptureFix, ProgramNotRootsAloneIsRefusedAndNothingChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  struct Case {
    const char* what;
    std::string setup, program;
  } cases[] = {
      {"in a folder its user owns",
       "mkdir -m 0755 /mnt/home && cp -p /mnt/v/vextorin-capture /mnt/home && chown nobody /mnt/home",
       "/mnt/home/vextorin-capture"},
      {"owned by its user", "chown nobody /mnt/v/vextorin-capture", "/mnt/v/vextorin-capture"},
      {"in a folder anyone may write", "chmod 1777 /mnt/v", "/mnt/v/vextorin-capture"},
      {"in a folder a group may write", "chgrp nogroup /mnt/v && chmod 0775 /mnt/v",
       "/mnt/v/vextorin-capture"},
      {"in a folder an ACL lets a user write", "setfacl -m u:nobody:rwx /mnt/v", "/mnt/v/vextorin-capture"},
      {"with an ACL that lets a user write", "setfacl -m u:nobody:rwx /mnt/v/vextorin-capture",
       "/mnt/v/vextorin-capture"},
      {"named through a link", "ln -s v /mnt/l", "/mnt/l/vextorin-capture"},
      {"another file of root's", "cp /etc/passwd /mnt/v/passwd", "/mnt/v/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir + "/after");
    fs::remove_all(dir + "/etc");
    std::string file = c.program.starts_with("/mnt/l/") ? "/mnt/v/vextorin-capture" : c.program;
    real_pkexec(
        "mkdir -m 0755 /mnt/v && cp \"$VX_HANDED\" /mnt/v/vextorin-capture && chmod 0755 "
        "/mnt/v/vextorin-capture && " +
            c.setup + " && stat -c '%U:%G %a' " + file + " > '" + dir + "/before'",
        c.program, file);
    auto a = h.call("fix_bpf_permissions");
    EXPECT_EQ(a.error, "Packet capture needs the installed package: " + capture_program_path() +
                           " or a folder above it may be changed by users other than root");
    std::string before = testkit::read_file(dir + "/before");
    EXPECT_FALSE(before.empty());
    // Same owner and mode, no capabilities (getcap prints nothing), no group.
    EXPECT_EQ(after(), before);
  }
}

TEST_F(CaptureFix, ApprovedFixAnswersNullAndMissingPkexecSaysToInstallPolkit) {
  testkit::write_script(pkexec, "#!/bin/sh\nexit 0\n");
  auto a = h.call("fix_bpf_permissions");
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, nullptr);
  fs::remove(pkexec);
  EXPECT_EQ(h.call("fix_bpf_permissions").error,
            "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights");
}
