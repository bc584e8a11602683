/*
 * Implements the updater test helpers: temporary directories, child processes started with
 * posix_spawnp, and the external peers the tests drive, namely a Python update server, tinyproxy,
 * openssl and minisign. run waits for a command to finish and collects its output, while Child
 * keeps a long-running process alive until its owner goes. UpdateServer talks to its process only
 * through files and one stdout line. Routes are written to a JSON file the server reads, and each
 * request it serves is appended as a JSON line to a log that requests() parses.
 */
#include "tests/unit/updater/test_support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace mv::updater::test {

namespace {

// The pointers borrow from the strings in argv, so argv must outlive the returned vector. The
// trailing nullptr ends the array as exec expects.
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

// Up to 100 random names are tried; create_directory returns false for an existing name, so a
// collision just moves on to the next. The stored path is canonical, with any symlinks in the
// temporary directory's path resolved.
TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    fs::path p = fs::temp_directory_path() / ("mv-updater-test-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = fs::canonical(p);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make read-only directories; open them up so that everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

CommandOutput run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  const std::string& input) {
  int outPipe[2];
  int inPipe[2];
  // O_CLOEXEC keeps these descriptors from leaking through exec. The dup2 actions clear that flag
  // on the child's 0, 1 and 2, so only those copies survive.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  std::vector<std::string> envStrings;
  // Inherited entries whose name is overridden are dropped and the overrides appended, so each
  // name appears once.
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (!env.contains(entry.substr(0, entry.find('=')))) envStrings.push_back(entry);
  }
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  auto args = cArgs(argv);
  auto envp = cArgs(envStrings);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends here. While outPipe[1] stays open in this process, the
  // read loop below would never see end of file.
  close(outPipe[1]);
  close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    close(inPipe[1]);
    // 127 is the usual exit status for a command that could not be started.
    return {127, "cannot start " + argv[0]};
  }
  // Input goes in on its own thread, so a child that fills the output pipe before reading all its
  // input cannot block both sides. Closing fd gives the child end of file.
  std::thread feeder([fd = inPipe[1], input] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  CommandOutput result;
  char buf[4096];
  ssize_t n;
  while ((n = read(outPipe[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<std::size_t>(n));
  close(outPipe[0]);
  feeder.join();
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal maps to 128 plus the signal number, so SIGTERM (15) gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unlike run, the child inherits this process's environment unchanged, and with captureStdout
// false also its stdout.
Child::Child(const std::vector<std::string>& argv, bool captureStdout) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (captureStdout) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  auto args = cArgs(argv);
  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captureStdout) {
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

// SIGTERM is followed by a blocking waitpid, so the process is reaped before the object is gone.
Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

// Reads in 256-byte chunks, keeping anything after the first newline in pending_ for the next
// call. At end of file or on a read error it returns what is left, without a newline, and an empty
// string once that is drained.
std::string Child::readLine() {
  while (true) {
    const auto nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    char buf[256];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return std::exchange(pending_, {});
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

Certificates makeCertificates(const fs::path& dir) {
  Certificates c{dir / "ca.pem", dir / "server.pem", dir / "server.key", dir / "other.pem", dir / "other.key"};
  const fs::path caKey = dir / "ca.key";
  auto check = [](const CommandOutput& out) {
    if (out.status != 0) throw std::runtime_error("openssl: " + out.output);
  };
  check(run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", caKey.string(), "-out", c.caCert.string(), "-days", "2", "-subj", "/CN=Test CA"}));
  auto issue = [&](const fs::path& cert, const fs::path& key, const std::string& cn, const std::string& san) {
    const fs::path csr = dir / (cn + ".csr");
    const fs::path ext = dir / (cn + ".ext");
    writeFile(ext, "subjectAltName=" + san + "\n");
    check(run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
               key.string(), "-out", csr.string(), "-subj", "/CN=" + cn}));
    check(run({"openssl", "x509", "-req", "-in", csr.string(), "-CA", c.caCert.string(), "-CAkey", caKey.string(),
               "-CAcreateserial", "-out", cert.string(), "-days", "2", "-extfile", ext.string()}));
  };
  issue(c.serverCert, c.serverKey, "localhost", "IP:127.0.0.1,DNS:localhost");
  issue(c.otherCert, c.otherKey, "other.example", "DNS:other.example");
  return c;
}

// The file names include this object's address, so several servers sharing a directory keep
// separate routes and logs. Both files exist before the child starts, and the server reports its
// port as its first stdout line.
UpdateServer::UpdateServer(const fs::path& dir, std::optional<std::pair<fs::path, fs::path>> certAndKey)
    : routes_(dir / ("routes-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".json")),
      log_(dir / ("requests-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log")),
      scheme_(certAndKey ? "https" : "http") {
  setRoutes(nlohmann::json::object());
  writeFile(log_, "");
  std::vector<std::string> argv = {"/usr/bin/python3", MORVELANT_SOURCE_DIR "/tests/unit/updater/update_server.py",
                                   "--routes", routes_.string(), "--log", log_.string()};
  if (certAndKey) {
    argv.insert(argv.end(), {"--cert", certAndKey->first.string(), "--key", certAndKey->second.string()});
  }
  child_ = std::make_unique<Child>(argv, true);
  const std::string line = child_->readLine();
  if (!line.starts_with("PORT ")) throw std::runtime_error("update server did not start: " + line);
  // substr(5) skips "PORT ", so "PORT 41234" gives 41234.
  port_ = std::stoi(line.substr(5));
}

std::string UpdateServer::url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

// The routes are written to a .tmp file and renamed over the old one, so the server never reads a
// half-written file; a rename within one filesystem replaces the target atomically on POSIX.
void UpdateServer::setRoutes(const nlohmann::json& routes) {
  const fs::path tmp = routes_.string() + ".tmp";
  writeFile(tmp, routes.dump());
  fs::rename(tmp, routes_);
}

std::vector<nlohmann::json> UpdateServer::requests() const {
  std::vector<nlohmann::json> out;
  std::istringstream in(readFile(log_));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

// Binding to port 0 makes the kernel choose a free loopback port, read back with getsockname. The
// socket is closed before returning, so another process may still take the port.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Makes up to 5 attempts, each with a fresh port and config file. Readiness is polled by
// connecting up to 100 times, 50 ms apart, about 5 s in all. On timeout, resetting child_ kills
// the proxy and the next attempt begins. -d keeps tinyproxy in the foreground, so Child's pid is
// the proxy itself.
ForwardProxy::ForwardProxy(const fs::path& dir) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = freePort();
    const fs::path conf = dir / ("tinyproxy-" + std::to_string(port_) + ".conf");
    writeFile(conf, "Port " + std::to_string(port_) +
                        "\nListen 127.0.0.1\nAllow 127.0.0.1\nLogLevel Critical\nMaxClients 20\nTimeout 30\n");
    child_ = std::make_unique<Child>(std::vector<std::string>{"tinyproxy", "-d", "-c", conf.string()}, false);
    for (int i = 0; i < 100; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      close(fd);
      if (up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    child_.reset();
  }
  throw std::runtime_error("tinyproxy did not start");
}

// -W makes a key without a password, and -f overwrites existing key files. pubkeyBase64 encodes
// the whole public key file, and -w0 keeps the base64 on one line.
MinisignKeys makeMinisignKeys(const fs::path& dir, const std::string& name) {
  MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key"), {}};
  const auto out = run({"minisign", "-G", "-W", "-f", "-p", keys.publicKey.string(), "-s", keys.secretKey.string()});
  if (out.status != 0) throw std::runtime_error("minisign -G: " + out.output);
  const std::string text = readFile(keys.publicKey);
  keys.pubkeyBase64 = run({"base64", "-w0", keys.publicKey.string()}).output;
  return keys;
}

// A legacy signature (-l) goes to its own .legacy.minisig file, so both kinds can exist for one
// file. The base64 of the signature file is returned on a single line.
std::string minisignSign(const MinisignKeys& keys, const fs::path& file, bool legacy) {
  const fs::path sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
  std::vector<std::string> argv = {"minisign", "-S", "-s", keys.secretKey.string(), "-m", file.string(),
                                   "-x", sig.string()};
  if (legacy) argv.push_back("-l");
  const auto out = run(argv);
  if (out.status != 0) throw std::runtime_error("minisign -S: " + out.output);
  return run({"base64", "-w0", sig.string()}).output;
}

// Saves each variable's previous value, or nullopt when it was unset, before changing it. The
// destructor restores those values and unsets the variables that were absent.
ScopedEnv::ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : saved_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

}  // namespace mv::updater::test
