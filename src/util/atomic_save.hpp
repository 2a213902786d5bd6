#pragma once
// Replacing a file so that a reader sees the old content or the new, never a
// part: the bytes go to a temporary beside the target, which is flushed,
// renamed over it and the directory flushed. Where the file system allows,
// the temporary has no name until the commit, so a killed process leaves
// nothing behind. A save never removes a file it did not create: a failed one
// removes its own temporary, and only remove_stale_temporaries, called on the
// application's own folders, sweeps what a killed process left.
//
// Nothing but a regular file is ever replaced: a symbolic link that leads to
// a regular file is written through (the new content is saved beside the
// file it leads to, and the link stays), and a FIFO, device, socket,
// directory or a link to anything else fails with kNotRegularFile (EISDIR
// for a directory). A failure's text names the file: "Could not save
// <path>: <reason>".
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vx {

struct SaveOptions {
  // A new file's mode, given at creation so the process's umask applies to it.
  mode_t mode = 0666;
  // The file ends with exactly `mode`, whatever the umask (secrets: 0600).
  bool exact_mode = false;
  // A replaced file keeps its mode (unless exact_mode).
  bool keep_mode = true;
  // A symbolic link at a path is written through to the regular file it
  // leads to; without this it fails as kNotRegularFile. (Given a directory
  // descriptor and a name, a link is never followed.)
  bool follow_link = true;
};

// The code of a save over something that is not a regular file.
inline constexpr int kNotRegularFile = -1;
// "not a regular file" for kNotRegularFile, else the system's message.
std::string save_error_text(int err);
// "Could not save <shown>: <save_error_text>", with the code beside it.
Error save_failure(const std::string& shown, int err);

// A file being written beside its target; commit() puts it in place. Dropped
// without commit, its temporary is removed.
class AtomicFile {
 public:
  // `dir` is a directory descriptor (kept open and flushed on commit; an
  // O_PATH one cannot be flushed), `name` the target's name inside it. With
  // `adopt_dir` the descriptor is closed with the file, or at once on
  // failure. Errors carry the errno (or kNotRegularFile) as their code, and
  // name the file as `name`.
  static Result<std::unique_ptr<AtomicFile>> open(int dir, const std::string& name, const SaveOptions& opts,
                                                  bool adopt_dir = false);
  // As above for a path, which the errors name; a symbolic link is resolved
  // first (opts.follow_link).
  static Result<std::unique_ptr<AtomicFile>> open(const std::string& path, const SaveOptions& opts);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Result<void> write(std::string_view bytes);
  // Starts writing back what has been written so far, so the final flush
  // has little left to do (large uploads).
  void start_writeback();
  // fsync, rename over the target, fsync of the directory (kNotRegularFile
  // when the target has changed kind meanwhile).
  Result<void> commit();

 private:
  AtomicFile() = default;
  static Result<std::unique_ptr<AtomicFile>> open_in(int dir, const std::string& name,
                                                     const std::string& shown, const SaveOptions& opts,
                                                     bool adopt_dir);
  Error fail(int err) const { return save_failure(shown_, err); }
  Result<void> link_temp();
  int dir_ = -1;
  bool own_dir_ = false;
  int fd_ = -1;
  // The temporary's name once it has one (always, where the file system
  // cannot create unnamed files).
  std::string name_, temp_;
  std::string shown_;  // the file as errors name it
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  SaveOptions opts_;
  bool committed_ = false;
  off_t written_ = 0, flushed_ = 0;
};

// Writes `bytes` as the whole new content of `path`.
Result<void> save_file_atomically(const std::string& path, std::string_view bytes,
                                  const SaveOptions& opts = {});

// Removes the temporaries of `names` (targets in `dir`) whose writer has
// died: only names of our own form, and only those no process holds locked.
// For the application's own folders, never for one the user chose.
void remove_stale_temporaries(int dir, const std::vector<std::string>& names);
void remove_stale_temporaries(const std::string& dir, const std::vector<std::string>& names);

}  // namespace vx
