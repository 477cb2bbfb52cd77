// Reading a source file for the command-line tools.
#pragma once
#include <cstddef>
#include <string>

namespace tamblet {

// Larger inputs are refused: the token arena addresses text with 32-bit
// offsets, and a file this size already costs a few GiB of tokens.
inline constexpr size_t kMaxSourceBytes = size_t{64} << 20;

struct SourceRead {
  bool ok = false;
  std::string text;   // the file's bytes, unchanged
  std::string error;  // when !ok: why, e.g. "is a directory"
};

// The whole content of the file at `path`. Fails, with a message, on a file
// that cannot be opened or read, a directory, or more than `max_bytes` bytes.
// Pipes and character devices are read to their end (within the limit).
SourceRead read_source_file(const std::string& path, size_t max_bytes = kMaxSourceBytes);

}  // namespace tamblet
