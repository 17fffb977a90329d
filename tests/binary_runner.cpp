/*
 * Runs VORKEL_BINARY as a child process inside a temporary directory that each BinaryRunner
 * creates in its constructor and deletes in its destructor. run builds argv and envp first, then
 * joins standard input to a pipe and each output stream to a pipe, a pseudo-terminal or a file, as
 * the request asks, and then forks. The parent closes the child's ends of these, and drain reads
 * both outputs until they end. waitpid then turns the child's end into a status or a signal. Setup
 * failures go through ADD_FAILURE, and the result then keeps status -1.
 */
#include "binary_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorkel::testing {
namespace {

namespace fs = std::filesystem;

// A stuck program must not hang the suite; this is a guard, not a measurement.
constexpr auto kRunLimit = std::chrono::seconds(120);

// One captured stream. The child inherits write_fd, and the parent closes its own copy after fork
// so that reading read_fd reaches end of file once the child has exited.
struct Channel {
  int read_fd = -1;   // what the test reads, -1 when nothing is captured
  int write_fd = -1;  // what the program gets
};

// When openpty or pipe fails, both descriptors stay -1 and the test has already been marked
// failed.
Channel open_channel(StreamMode mode) {
  Channel channel;
  if (mode == StreamMode::Terminal) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return channel;
    }
    termios settings;
    if (tcgetattr(slave, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(slave, TCSANOW, &settings);
    }
    channel.read_fd = master;
    channel.write_fd = slave;
    return channel;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return channel;
  }
  channel.read_fd = fds[0];
  channel.write_fd = fds[1];
  // The read end is closed before fork, so no process can read the pipe. The child resets SIGPIPE
  // to its default, so the program's first write to standard output raises SIGPIPE.
  if (mode == StreamMode::ClosedPipe) {
    close(channel.read_fd);
    channel.read_fd = -1;
  }
  return channel;
}

// Resetting to -1 lets the function be called again on the same descriptor. It also makes drain's
// loop treat the channel as finished.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both captured streams to their end while the program runs, so neither can fill up
// and block it; calls the request's output hook after the first read of standard output and
// kills the program at the request's moment.
void drain(Channel& out_channel, Channel& err_channel, std::string& out, std::string& err,
           pid_t child, const BinaryRequest& request) {
  auto start = std::chrono::steady_clock::now();
  // kRunLimit counts from the start of drain, not from fork.
  auto deadline = start + kRunLimit;
  std::optional<std::chrono::steady_clock::time_point> kill_at;
  if (request.kill_after) kill_at = start + *request.kill_after;
  bool output_seen = false;
  // Runs until both read ends are closed, whether by end of file, by a read error or by the break
  // statements below.
  while (out_channel.read_fd >= 0 || err_channel.read_fd >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    Channel* channels[2];
    std::string* sinks[2];
    // The poll set is rebuilt on every pass so that a closed channel drops out. channels and sinks
    // map each poll index back to its channel and its string.
    for (auto [channel, sink] : {std::pair{&out_channel, &out}, std::pair{&err_channel, &err}}) {
      if (channel->read_fd < 0) continue;
      fds[count] = pollfd{channel->read_fd, POLLIN, 0};
      channels[count] = channel;
      sinks[count] = sink;
      ++count;
    }
    // A wait of at most one second keeps the deadline checked about once a second. With a kill due
    // in 250 ms the wait becomes 250 ms; once the kill time has passed it is 0.
    int wait_ms = 1000;
    if (kill_at) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*kill_at -
                                                               std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::clamp<int64_t>(left.count(), 0, wait_ms));
    }
    int ready = poll(fds, count, wait_ms);
    // A poll interrupted by a signal just loops again. Any other error ends the loop, and the
    // descriptors are closed below.
    if (ready < 0 && errno != EINTR) break;
    auto now = std::chrono::steady_clock::now();
    if (kill_at && now >= *kill_at) {
      // The streams are read on to their end, which the kill brings soon.
      kill(child, request.kill_signal);
      // Cleared so that the signal is sent only once.
      kill_at.reset();
    }
    if (now > deadline) {
      ADD_FAILURE() << "vorkel did not finish; killed";
      kill(child, SIGKILL);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // A read that fails with EINTR leaves the descriptor open, and it is polled again on the
      // next pass.
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
        if (sinks[i] == &out && !output_seen) {
          output_seen = true;
          if (request.on_output) request.on_output();
        }
      } else if (n == 0 || errno != EINTR) {
        // End of file, or EIO from a pseudo-terminal whose other side has closed.
        close_fd(channels[i]->read_fd);
      }
    }
  }
  // Closes whatever a break left open.
  close_fd(out_channel.read_fd);
  close_fd(err_channel.read_fd);
}

}  // namespace

// Lets a failing EXPECT print the whole run through `<< result`.
std::ostream& operator<<(std::ostream& os, const BinaryResult& result) {
  return os << "status " << result.status << " (signal " << result.signal << ")\n--- stdout\n"
            << result.out << "--- stderr\n" << result.err << "---";
}

BinaryRunner::BinaryRunner() {
  std::string pattern = (fs::temp_directory_path() / "vorkel-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the pattern in place, which is why pattern.data() is passed.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  // The canonical form, so that paths the program prints compare equal to ours.
  std::error_code ignored;
  fs::path canonical = fs::canonical(pattern, ignored);
  // If canonical fails, the uncanonical name is kept.
  dir_ = canonical.empty() ? pattern : canonical.string();
}

BinaryRunner::~BinaryRunner() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing.
  fs::remove_all(dir_, ignored);
}

void BinaryRunner::write_file(std::string_view relative, std::string_view content) const {
  fs::path target = path(relative);
  std::error_code ignored;
  // Errors here are ignored; if the directory is still missing, the write below fails and reports
  // it.
  fs::create_directories(target.parent_path(), ignored);
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) ADD_FAILURE() << "could not write " << target;
}

void BinaryRunner::write_files(const Files& files) const {
  for (const auto& [relative, content] : files) write_file(relative, content);
}

std::string BinaryRunner::read_file(std::string_view relative) const {
  std::ifstream file(path(relative), std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "could not read " << path(relative);
    return "";
  }
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

BinaryResult BinaryRunner::run(std::vector<std::string> args) const {
  BinaryRequest request;
  request.args = std::move(args);
  return run(request);
}

BinaryResult BinaryRunner::run(const BinaryRequest& request) const {
  BinaryResult result;

  // Everything the child needs is prepared before fork.
  std::vector<std::string> argv_text{request.argv0};
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  // The pointers refer into argv_text, which is not resized after this loop, so they stay valid
  // until execve.
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A map lets request.env override PATH and HOME, and it puts envp in key order.
  std::map<std::string, std::string> env_map;
  if (const char* search_path = std::getenv("PATH")) env_map["PATH"] = search_path;
  env_map["HOME"] = dir_;
  for (const auto& [key, value] : request.env) env_map[key] = value;
  if (kAddressSanitizer && request.memory_limit) {
    // Converts bytes to MiB: a limit of 2 << 30 bytes gives max_allocation_size_mb=2048.
    env_map["ASAN_OPTIONS"] =
        "max_allocation_size_mb=" + std::to_string(*request.memory_limit >> 20);
  }
  std::vector<std::string> env_text;
  for (const auto& [key, value] : env_map) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string cwd = request.working_directory.empty() ? dir_ : path(request.working_directory);

  // A pipe is made even when there is no input, so the program reads end of file instead of the
  // test process's standard input.
  int input_fds[2];
  if (pipe(input_fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  Channel out_channel = open_channel(request.stdout_mode);
  Channel err_channel = open_channel(request.stderr_mode);
  if (request.stdout_file) {
    close_fd(out_channel.read_fd);
    close_fd(out_channel.write_fd);
    // open runs in the parent, so a relative stdout_file path resolves against the test process's
    // directory, not the work directory.
    out_channel.write_fd = open(request.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_channel.write_fd < 0) ADD_FAILURE() << "open " << *request.stdout_file;
  }

  pid_t child = fork();
  if (child == 0) {
    dup2(input_fds[0], STDIN_FILENO);
    dup2(out_channel.write_fd, STDOUT_FILENO);
    dup2(err_channel.write_fd, STDERR_FILENO);
    // Whatever the test process ignores, the program starts as a shell would start it.
    signal(SIGPIPE, SIG_DFL);
    signal(request.kill_signal, SIG_DFL);
    // RLIMIT_AS sets soft and hard limits to the same value, and a failure here is ignored. A
    // failing entry of resource_limits instead exits with 126.
    if (!kAddressSanitizer && request.memory_limit) {
      rlimit limit{*request.memory_limit, *request.memory_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    for (const auto& [resource, value] : request.resource_limits) {
      rlimit limit{value, value};
      if (setrlimit(resource, &limit) != 0) _exit(126);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(VORKEL_BINARY, argv.data(), envp.data());
    // execve returns only on failure. 127 separates that from the 126 used for setup failures.
    _exit(127);
  }
  // Without closing these copies, the parent's own write ends would keep drain from ever reaching
  // end of file.
  close(input_fds[0]);
  close_fd(out_channel.write_fd);
  close_fd(err_channel.write_fd);
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(input_fds[1]);
    return result;
  }

  // Small inputs fit in the pipe; the program reads nothing before parsing its arguments.
  if (!request.input.empty()) {
    ssize_t ignored = write(input_fds[1], request.input.data(), request.input.size());
    (void)ignored;
  }
  close(input_fds[1]);

  // Reading runs before waitpid, so a program blocked on a full pipe can still finish.
  drain(out_channel, err_channel, result.out, result.err, child, request);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Only one of status and signal is set; the other keeps its default of -1 or 0.
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
  return result;
}

// Compares exactly, so a single extra newline or space in output fails the case.
void expect_binary_case(const BinaryCase& c) {
  SCOPED_TRACE(c.name);
  BinaryRunner runner;
  runner.write_files(c.files);
  BinaryRequest request;
  request.args = c.args;
  request.env = c.env;
  BinaryResult result = runner.run(request);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
}

}  // namespace vorkel::testing
