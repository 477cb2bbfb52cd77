/*
 * Reads a file into memory up to a byte limit, giving either the text with ok set or an error
 * message. Directories and oversized regular files are refused from fstat before any read, and the
 * loop applies the same limit to the bytes that arrive.
 */
#include "tools/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamblet {

namespace {

SourceRead failure(std::string message) {
  SourceRead r;
  r.error = std::move(message);
  return r;
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

SourceRead read_source_file(const std::string& path, size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno_text(errno));
  // Closes the descriptor on each return below.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(errno_text(errno));
  if (S_ISDIR(st.st_mode)) return failure("is a directory");
  // The shift rounds down to whole MiB: a limit of 1572864 bytes is shown as 1.
  const std::string too_large =
      "is larger than " + std::to_string(max_bytes >> 20) + " MiB";
  // Only a regular file's st_size is relied on; a pipe is measured as it is read.
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > max_bytes) {
    return failure(too_large);
  }

  SourceRead r;
  if (S_ISREG(st.st_mode)) r.text.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure(errno_text(errno));
    }
    if (got == 0) break;
    // The size may change while reading (a growing file, a pipe).
    if (r.text.size() + static_cast<size_t>(got) > max_bytes) return failure(too_large);
    r.text.append(buf, static_cast<size_t>(got));
  }
  r.ok = true;
  return r;
}

}  // namespace tamblet
