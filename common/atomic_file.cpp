#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

namespace common {

std::string System_Error_Text(int error_number) { return std::strerror(error_number); }

namespace {

// Temporary files are named "." + the file's name (cut to fit) + ".tmp-" +
// six random letters, so one left by a crash can be told from the user's
// own files and is found again when that file is next written.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kRandomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Leftovers younger than this may belong to a write still under way.
constexpr std::time_t kStaleAfterSeconds = 24 * 60 * 60;
// Links pointing at links are followed this far, as the kernel does.
constexpr int kMaxLinkDepth = 40;

Error Failure(const std::filesystem::path& target, int error_number) {
  return Error{"Cannot write \"" + target.string() + "\": " + System_Error_Text(error_number)};
}

// The file a name stands for: a symbolic link is followed to its final
// target, so the link itself stays as it is and its target gets the bytes.
// A dangling link names the file to be created.
std::filesystem::path Resolve_Links(std::filesystem::path path, int& error_number) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) {
      error_number = ec.value();
      return {};
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  error_number = ELOOP;
  return {};
}

// The part of the temporary name taken from the file's own name, short
// enough that the whole temporary name stays within the name limit.
std::string Temporary_Prefix(const std::string& file_name) {
  const std::size_t room = NAME_MAX - 1 - kTemporaryMark.size() - kRandomLength;
  return "." + file_name.substr(0, room) + std::string(kTemporaryMark);
}

bool Is_Temporary_Of(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kRandomLength || entry.substr(0, prefix.size()) != prefix) return false;
  return entry.substr(prefix.size()).find_first_not_of(kRandomLetters) == std::string_view::npos;
}

// Removes this file's temporary files that a crash left behind. A failure
// here leaves a stray file, never a wrong one, so it does not stop the write.
void Remove_Stale_Temporaries(const std::filesystem::path& folder, const std::string& prefix) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    if (!Is_Temporary_Of(entry->d_name, prefix)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (now - info.st_mtime < kStaleAfterSeconds) continue;
    if (S_ISREG(info.st_mode)) {
      static_cast<void>(::unlinkat(::dirfd(listing), entry->d_name, 0));
    } else if (S_ISDIR(info.st_mode)) {
      // A folder replacement's fresh folder or the old one set aside.
      std::error_code ignored;
      std::filesystem::remove_all(folder / entry->d_name, ignored);
    }
  }
  ::closedir(listing);
}

// Tries random names `prefix` + six letters in `folder` until `create`
// makes one (0) or fails other than for a name in use (its errno).
template <typename Create>
int Create_With_Free_Name(const std::filesystem::path& folder, const std::string& prefix, std::string& name,
                          Create create) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[kRandomLength];
    const ssize_t got = ::getrandom(noise, sizeof noise, 0);
    if (got != static_cast<ssize_t>(sizeof noise)) {
      // A short read sets no errno: try again as after an interruption.
      if (got < 0 && errno != EINTR) return errno;
      continue;
    }
    std::string suffix;
    for (const unsigned char r : noise) suffix += kRandomLetters[r % kRandomLetters.size()];
    name = (folder / (prefix + suffix)).string();
    if (const int e = create(name); e != EEXIST) return e;
  }
  return EEXIST;
}

// Creates a new temporary file. Its mode is 0666 less the umask, applied by
// the system: reading the umask would mean changing it for every thread.
int Create_Temporary(const std::filesystem::path& folder, const std::string& prefix, std::string& name) {
  int fd = -1;
  const int e = Create_With_Free_Name(folder, prefix, name, [&fd](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    return fd >= 0 ? 0 : errno;
  });
  if (e != 0) errno = e;
  return fd;
}

// The same for a new temporary folder, which starts empty with mode 0777
// less the umask.
int Create_Temporary_Folder(const std::filesystem::path& folder, const std::string& prefix, std::string& name) {
  return Create_With_Free_Name(folder, prefix, name, [](const std::string& candidate) {
    return ::mkdir(candidate.c_str(), 0777) == 0 ? 0 : errno;
  });
}

int Write_All(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The replaced file's permission bits, owner and group go to its successor.
// Only the owner or root may give a file away; a file written by someone
// else in a shared folder then becomes the writer's, as with any editor.
int Keep_Attributes(int fd, const struct stat& old_file) {
  if (::fchmod(fd, old_file.st_mode & 07777) != 0) return errno;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_uid != old_file.st_uid || now.st_gid != old_file.st_gid) &&
      ::fchown(fd, old_file.st_uid, old_file.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  return 0;
}

// Makes the rename itself durable. A file system that cannot sync a folder
// says EINVAL; the rename has happened there all the same.
int Sync_Folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) result = errno;
  if (::close(fd) != 0 && result == 0 && errno != EINTR) result = errno;
  return result;
}

// Flushes every file and folder of a tree: the copies made by the standard
// library are not, and the old folder is removed once the new one is in
// place, so a crash must not find the copies still unwritten.
int Sync_Tree(const std::filesystem::path& root) {
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_symlink(type_ec)) continue;
    if (it->is_directory(type_ec)) {
      if (const int e = Sync_Folder(it->path())) return e;
    } else if (it->is_regular_file(type_ec)) {
      const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return errno;
      const int e = ::fsync(fd) != 0 ? errno : 0;
      ::close(fd);
      if (e != 0 && e != EINVAL) return e;
    }
  }
  if (ec) return ec.value();
  return Sync_Folder(root);
}

// The fill's message speaks of the folder the user named, not of the fresh
// one whose name is ours.
Error Naming_Target(Error error, const std::string& fresh, const std::string& target) {
  for (std::size_t at = error.message.find(fresh); at != std::string::npos;
       at = error.message.find(fresh, at + target.size())) {
    error.message.replace(at, fresh.size(), target);
  }
  return error;
}

}  // namespace

Status Write_File_Atomically(const std::filesystem::path& target, std::string_view bytes) {
  // An empty name would otherwise fail in a way errno does not describe.
  if (target.empty()) return Error{"Cannot write a file without a name"};
  int link_error = 0;
  const std::filesystem::path file = Resolve_Links(target, link_error);
  if (file.empty()) return Failure(target, link_error);
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = Temporary_Prefix(file.filename().string());
  Remove_Stale_Temporaries(folder, prefix);

  struct stat old_file {};
  const bool replacing = ::stat(file.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode);

  std::string temporary;
  const int fd = Create_Temporary(folder, prefix, temporary);
  if (fd < 0) return Failure(target, errno);

  auto fail = [&](int error_number, bool open) {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    return Status(Failure(target, error_number));
  };

  if (const int e = Write_All(fd, bytes)) return fail(e, true);
  if (replacing) {
    if (const int e = Keep_Attributes(fd, old_file)) return fail(e, true);
  }
  if (::fsync(fd) != 0) return fail(errno, true);
  if (::close(fd) != 0) return fail(errno, false);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno, false);
  if (const int e = Sync_Folder(folder)) return Failure(target, e);
  return Status::Ok();
}

bool Is_Temporary_Name(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (name.empty() || name.front() != '.' || mark == std::string_view::npos) return false;
  return Is_Temporary_Of(name, name.substr(0, mark + kTemporaryMark.size()));
}

Status Replace_Folder_Atomically(const std::filesystem::path& target,
                                 const std::function<Status(const std::filesystem::path& fresh)>& fill) {
  namespace fs = std::filesystem;
  // "out/" names the folder "out"; its trailing separator would make the
  // link test below look through a link.
  const fs::path named = target.has_filename() ? target : target.parent_path();
  if (named.empty()) return Error{"Cannot write a folder without a name"};
  int link_error = 0;
  const fs::path folder = Resolve_Links(named, link_error);
  if (folder.empty()) return Failure(named, link_error);
  fs::path parent = folder.parent_path();
  if (parent.empty()) parent = ".";

  struct stat old_folder {};
  const bool replacing = ::stat(folder.c_str(), &old_folder) == 0;
  if (!replacing && errno != ENOENT) return Failure(named, errno);
  if (replacing && !S_ISDIR(old_folder.st_mode)) return Failure(named, ENOTDIR);
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return Failure(named, ec.value());

  const std::string prefix = Temporary_Prefix(folder.filename().string());
  std::string fresh;
  if (const int e = Create_Temporary_Folder(parent, prefix, fresh)) return Failure(named, e);
  auto fail = [&](int error_number) {
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    return Status(Failure(named, error_number));
  };

  if (replacing) {
    fs::copy(folder, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return fail(ec.value());
  }
  if (Status filled = fill(fresh); !filled) {
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    return Naming_Target(filled.error(), fresh, named.string());
  }
  if (const int e = Sync_Tree(fresh)) return fail(e);
  if (!replacing) {
    if (::rename(fresh.c_str(), folder.c_str()) != 0) return fail(errno);
    if (const int e = Sync_Folder(parent)) return Failure(named, e);
    return Status::Ok();
  }

  // The old folder keeps its mode, owner and group, as a replaced file does.
  if (::chmod(fresh.c_str(), old_folder.st_mode & 07777) != 0) return fail(errno);
  if (::chown(fresh.c_str(), old_folder.st_uid, old_folder.st_gid) != 0 && errno != EPERM) return fail(errno);
  // Renaming onto a new empty folder reserves a free name for the old one.
  std::string aside;
  if (const int e = Create_Temporary_Folder(parent, prefix, aside)) return fail(e);
  if (::rename(folder.c_str(), aside.c_str()) != 0) {
    const int e = errno;
    ::rmdir(aside.c_str());
    return fail(e);
  }
  if (::rename(fresh.c_str(), folder.c_str()) != 0) {
    const int e = errno;
    if (::rename(aside.c_str(), folder.c_str()) != 0) {
      // Nothing is lost, but the user must be told where the old folder is.
      Status failed = fail(e);
      return Error{failed.error().message + "; the folder's old contents are in \"" + aside + "\""};
    }
    return fail(e);
  }
  if (const int e = Sync_Folder(parent)) return Failure(named, e);
  // A failure here leaves a hidden stray folder, never a wrong one.
  fs::remove_all(aside, ec);
  // Only with a whole folder in place: a crash between the two renames
  // leaves the old contents in nothing but a temporary folder.
  Remove_Stale_Temporaries(parent, prefix);
  return Status::Ok();
}

}  // namespace common
