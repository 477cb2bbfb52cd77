/*
 * Runs rustfmt as a child process and exchanges text with it over three pipes, served by a single
 * poll loop. The pipes, file actions and signal settings are prepared before the spawn; after it
 * come the loop, the closing of the pipes and waitpid, whose status decides the outcome. Pipe ends
 * are owned by Fd objects, so early returns close them too. A default Formatted means Absent,
 * which is why an unexecutable program returns {}.
 */
#include "syntax/vec.h"
#include "tools/rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace tamblet {

namespace {

// What the child writes to stderr is kept only for the first line of a note.
constexpr size_t kMaxStderrBytes = size_t{64} << 10;
// Exit status of a child whose program could not be executed.
constexpr int kExitNotExecuted = 127;

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice.
class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  int* put() { return &fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
  bool open() {
    int fds[2];
    // Close-on-exec leaves the child only the copies that dup2 makes for its standard streams.
    // Were it to inherit the write end of its own input, it would never see that input end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    *read_end.put() = fds[0];
    *write_end.put() = fds[1];
    return true;
  }
};

bool set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Blocks SIGPIPE in this thread for its lifetime; a SIGPIPE raised meanwhile
// (a write to a pipe whose reader is gone) is taken off again.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // Noted before blocking: a SIGPIPE that was already pending is not ours, and the destructor
    // must leave it pending.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeHeld() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      // A zero timeout collects the pending signal without waiting. This has to precede restoring
      // the mask, which could otherwise deliver the signal.
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

Formatted failed(std::string note) {
  Formatted f;
  f.outcome = Formatted::Outcome::Failed;
  f.note = std::move(note);
  return f;
}

// Appends what is available on fd; false once it reached its end or failed.
bool drain(int fd, std::string& into, size_t limit) {
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      // Bytes beyond the limit are still read, then dropped, so the child does not stall on a full
      // pipe. With a limit of 65536 and 65530 bytes held, a read of 100 keeps 6.
      size_t room = into.size() < limit ? limit - into.size() : 0;
      into.append(buf, static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // An empty pipe means more may come, so the result is true; a read of 0 is the end, and other
    // errors also stop the reading.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Feeds `source` from `*offset` on; false once the pipe is done with.
bool feed(int fd, std::string_view source, size_t* offset) {
  while (*offset < source.size()) {
    ssize_t put = ::write(fd, source.data() + *offset, source.size() - *offset);
    if (put > 0) {
      *offset += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    return put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);  // else EPIPE: it stopped reading
  }
  // With everything written, false makes the caller close the pipe, and that close is what ends
  // the child's input.
  return false;
}

std::string first_line(std::string_view s) {
  // Without a newline, find gives npos and substr takes the whole text.
  size_t nl = s.find('\n');
  return std::string(s.substr(0, nl));
}

}  // namespace

Formatted format_with_rustfmt(std::string_view source, std::string_view edition) {
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) return failed("cannot create a pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // Signal masks and ignored signals pass to a spawned child. An empty mask and the default
  // SIGPIPE action keep the block set by SigpipeHeld, or a caller's own settings, from reaching
  // rustfmt.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = "rustfmt", edition_flag = "--edition", edition_value(edition);
  Vec<char*> argv = {program.data(), edition_flag.data(), edition_value.data(), nullptr};

  SigpipeHeld hold;
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned == ENOENT) return {};
  if (spawned != 0) return failed(std::string("cannot run rustfmt: ") + std::strerror(spawned));
  // The parent must drop its copies of the child's ends. An open write end here would keep the
  // output pipes from ever reaching their end, and an open read end would keep feed from getting
  // EPIPE.
  in.read_end.close();
  out.write_end.close();
  err.write_end.close();

  Formatted result;
  std::string errors;
  size_t fed = 0;
  if (!set_nonblocking(in.write_end.get()) || !set_nonblocking(out.read_end.get()) ||
      !set_nonblocking(err.read_end.get())) {
    // Blocking pipes could deadlock with the child: give up on it.
    ::kill(pid, SIGKILL);
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return failed("cannot set up the pipes to rustfmt");
  }
  if (source.empty()) in.write_end.close();
  bool reading_out = true;
  bool reading_err = true;
  // The poll set is rebuilt each round because finished pipes drop out, and a slot of -1 marks one
  // not polled. Unfed input does not keep the loop going, since the child may finish without
  // reading it.
  while (reading_out || reading_err) {
    pollfd fds[3];
    nfds_t n = 0;
    int in_slot = -1, out_slot = -1, err_slot = -1;
    if (in.write_end.get() >= 0) {
      in_slot = static_cast<int>(n);
      fds[n++] = {in.write_end.get(), POLLOUT, 0};
    }
    if (reading_out) {
      out_slot = static_cast<int>(n);
      fds[n++] = {out.read_end.get(), POLLIN, 0};
    }
    if (reading_err) {
      err_slot = static_cast<int>(n);
      fds[n++] = {err.read_end.get(), POLLIN, 0};
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event leads to the call, not just readiness: on a hang-up or error the read or write
    // itself finds out, and the pipe is retired. Waiting for POLLOUT or POLLIN alone could spin on
    // a hang-up.
    if (in_slot >= 0 && fds[in_slot].revents != 0 && !feed(in.write_end.get(), source, &fed)) {
      in.write_end.close();  // all fed (the child sees its end), or it stopped reading
    }
    if (out_slot >= 0 && fds[out_slot].revents != 0) {
      reading_out = drain(out.read_end.get(), result.text, result.text.max_size());
    }
    if (err_slot >= 0 && fds[err_slot].revents != 0) {
      reading_err = drain(err.read_end.get(), errors, kMaxStderrBytes);
    }
  }
  // Closed before waiting, because the loop may have stopped on a poll error, and a child still
  // blocked on a pipe would never exit.
  in.write_end.close();
  out.read_end.close();
  err.read_end.close();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return failed("lost the rustfmt process");
  }
  // A failed exec may show up as this exit status instead of an error from posix_spawnp, so both
  // are treated as Absent.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kExitNotExecuted) return {};
  if (!WIFEXITED(status)) {
    return failed("rustfmt was killed by signal " + std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    std::string note = "rustfmt exited with status " + std::to_string(WEXITSTATUS(status));
    std::string why = first_line(errors);
    if (!why.empty()) note += ": " + why;
    return failed(note);
  }
  // A zero exit status is not enough: output made from only part of the source must not pass for
  // the whole.
  if (fed < source.size()) return failed("rustfmt did not read all of its input");
  // Tokens in, none out: never what formatting does.
  if (result.text.empty()) return failed("rustfmt printed nothing");
  result.outcome = Formatted::Outcome::Done;
  return result;
}

}  // namespace tamblet
