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
    if (!S_ISREG(info.st_mode) || now - info.st_mtime < kStaleAfterSeconds) continue;
    static_cast<void>(::unlinkat(::dirfd(listing), entry->d_name, 0));
  }
  ::closedir(listing);
}

// Creates a new temporary file. Its mode is 0666 less the umask, applied by
// the system: reading the umask would mean changing it for every thread.
int Create_Temporary(const std::filesystem::path& folder, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[kRandomLength];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      if (errno == EINTR) continue;
      return -1;
    }
    std::string suffix;
    for (const unsigned char r : noise) suffix += kRandomLetters[r % kRandomLetters.size()];
    name = (folder / (prefix + suffix)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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

}  // namespace

Status Write_File_Atomically(const std::filesystem::path& target, std::string_view bytes) {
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

}  // namespace common
