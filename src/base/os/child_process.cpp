#include "base/os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/os/os_error.h"
#include "base/os/platform.h"

extern char** environ;

namespace vorkel {

namespace {

// Closes its descriptors on every path out of run_child_process.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

int open_pipe(Pipe& pipe) {
  int fds[2];
  if (int error = open_pipe_close_on_exec(fds)) return error;
  pipe.read_end = fds[0];
  pipe.write_end = fds[1];
  return 0;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Reads both pipes until both are closed; polling them together means a child that fills
// one pipe while we wait on the other cannot stall.
int drain(Pipe& out_pipe, std::string& out, Pipe& err_pipe, std::string& err) {
  // On the heap: this runs on the main thread, whose stack may be small.
  constexpr size_t kPieceBytes = 65536;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPieceBytes);
  while (out_pipe.read_end >= 0 || err_pipe.read_end >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    Pipe* pipes[2];
    std::string* sinks[2];
    if (out_pipe.read_end >= 0) {
      fds[count] = {out_pipe.read_end, POLLIN, 0};
      pipes[count] = &out_pipe;
      sinks[count++] = &out;
    }
    if (err_pipe.read_end >= 0) {
      fds[count] = {err_pipe.read_end, POLLIN, 0};
      pipes[count] = &err_pipe;
      sinks[count++] = &err;
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer.get(), kPieceBytes);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return errno;
      }
      if (n == 0)
        pipes[i]->close_read();
      else
        sinks[i]->append(buffer.get(), static_cast<size_t>(n));
    }
  }
  return 0;
}

}  // namespace

Result<ChildOutput> run_child_process(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::string& working_directory) {
  Pipe out_pipe, err_pipe;
  if (int error = open_pipe(out_pipe)) return fail(os_error_text(error));
  if (int error = open_pipe(err_pipe)) return fail(os_error_text(error));

  SpawnActions actions;
  // The pipes are close-on-exec; dup2 clears the flag on the child's copies only.
  if (int error = posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                   O_RDONLY, 0))
    return fail(os_error_text(error));
  if (int error = posix_spawn_file_actions_adddup2(actions.get(), out_pipe.write_end, STDOUT_FILENO))
    return fail(os_error_text(error));
  if (int error = posix_spawn_file_actions_adddup2(actions.get(), err_pipe.write_end, STDERR_FILENO))
    return fail(os_error_text(error));
  if (int error = posix_spawn_file_actions_addchdir_np(actions.get(), working_directory.c_str()))
    return fail(os_error_text(error));

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The tool ignores SIGPIPE and SIGXFSZ for itself (a failed write is its own error to
  // report); the child gets the default dispositions back, as it would from a shell.
  SpawnAttributes attributes;
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  sigaddset(&default_signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(attributes.get(), &default_signals);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF);

  pid_t pid;
  if (int error =
          posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ))
    return fail(os_error_text(error));
  out_pipe.close_write();
  err_pipe.close_write();

  ChildOutput output;
  int read_error = drain(out_pipe, output.out, err_pipe, output.err);
  // Closing our ends first lets a child still writing see a broken pipe instead of hanging.
  out_pipe.close_read();
  err_pipe.close_read();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(os_error_text(errno));
  }
  if (read_error != 0) return fail(os_error_text(read_error));
  output.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return output;
}

}  // namespace vorkel
