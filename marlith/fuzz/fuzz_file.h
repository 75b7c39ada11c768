#pragma once
// The readers under test take a path: each input is written to one file in a
// private folder that lives as long as the fuzzer process.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace marlith::fuzz {

class Scratch_Folder {
 public:
  Scratch_Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marlith_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Scratch_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch_Folder(const Scratch_Folder&) = delete;
  Scratch_Folder& operator=(const Scratch_Folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Replaces `name` in the folder with the bytes.
  std::filesystem::path Put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::filesystem::path file = path_ / name;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline const Scratch_Folder& Scratch() {
  static const Scratch_Folder folder;
  return folder;
}

}  // namespace marlith::fuzz
