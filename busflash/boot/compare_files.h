#pragma once
#include <filesystem>
#include <string>

namespace busflash {

struct Comparison {
  enum class Verdict {
    // The copy holds the source's bytes over the source's length.
    kEqual,
    // A byte differs, or the copy is shorter than the source.
    kDifferent,
    // The source or the copy does not open or cannot be read: nothing was
    // compared.
    kUnreadable,
  };
  Verdict verdict = Verdict::kEqual;
  // kUnreadable: which file and why.
  std::string message;
};

// Compares the read-back `copy` with `source` over the source's length. The
// copy is deleted in every case: it is a temporary read-back file.
Comparison Compare_Files(const std::filesystem::path& source, const std::filesystem::path& copy);

}  // namespace busflash
