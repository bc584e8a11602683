/*
 * Serves one file over loopback HTTP and provides process helpers for the updater benchmarks. The
 * server binds an ephemeral port and accepts connections on a background thread. Each connection
 * is answered on its own detached thread with the whole file, whatever was requested. The helpers
 * run a command with stdout discarded, read peak resident memory and create per-process temporary
 * directories.
 */
#include "bench/updater/bench_support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace mv::updater::bench {

FileServer::FileServer(std::filesystem::path file) : file_(std::move(file)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address leaves the port at 0, so the kernel picks a free port, which getsockname
  // reads back.
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listen(listener_, 16);
  thread_ = std::thread([this] {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::thread([this, client] { serve(client); }).detach();
    }
  });
}

// Shutting down the listener wakes the blocked accept, so the loop can see stopping_ and the join
// returns.
FileServer::~FileServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  close(listener_);
  thread_.join();
}

void FileServer::serve(int client) const {
  std::string request;
  char buf[4096];
  // Reads only until the blank line that ends the headers; the request line and headers are
  // ignored.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = read(client, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  const int fd = open(file_.c_str(), O_RDONLY);
  struct stat st{};
  fstat(fd, &st);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(st.st_size) + "\r\nConnection: close\r\n\r\n";
  if (write(client, head.data(), head.size()) == static_cast<ssize_t>(head.size())) {
    off_t offset = 0;
    // sendfile advances offset itself; the loop covers short transfers and stops on error.
    while (offset < st.st_size)
      if (sendfile(client, fd, &offset, static_cast<std::size_t>(st.st_size - offset)) <= 0) break;
  }
  close(fd);
  close(client);
}

int runQuiet(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout goes to /dev/null; stderr stays shared with the benchmark.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // A spawn failure and a child killed by a signal both give -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux, ru_maxrss is reported in KiB.
  return usage.ru_maxrss;
}

std::filesystem::path benchTempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("mv-updater-bench-" + name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace mv::updater::bench
