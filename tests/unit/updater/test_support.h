#pragma once
// Real peers for the updater's tests: the update server (Python, HTTP or HTTPS on 127.0.0.1), a
// throw-away certificate authority, tinyproxy, minisign keys, and a synchronous wait on callbacks.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mv::updater::test {

namespace fs = std::filesystem;

// A fresh directory under the system temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

struct CommandOutput {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs argv (no shell) with extra environment entries and waits.
CommandOutput run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                  const std::string& input = {});

void writeFile(const fs::path& path, const std::string& content);
std::string readFile(const fs::path& path);

// A child process ended (killed, reaped) when this object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, bool captureStdout);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The next line of the child's standard output (empty at its end).
  std::string readLine();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

struct Certificates {
  fs::path caCert;
  fs::path serverCert;  // for 127.0.0.1 and localhost, signed by the CA
  fs::path serverKey;
  fs::path otherCert;  // for "other.example" only, signed by the CA
  fs::path otherKey;
};
Certificates makeCertificates(const fs::path& dir);

class UpdateServer {
 public:
  // Plain HTTP without a certificate.
  UpdateServer(const fs::path& dir, std::optional<std::pair<fs::path, fs::path>> certAndKey = std::nullopt);
  int port() const { return port_; }
  std::string url(const std::string& path) const;

  void setRoutes(const nlohmann::json& routes);
  // Every request so far: {"path": ..., "headers": [[name, value], ...]}.
  std::vector<nlohmann::json> requests() const;

 private:
  fs::path routes_;
  fs::path log_;
  std::string scheme_;
  int port_ = 0;
  std::unique_ptr<Child> child_;
};

// tinyproxy on 127.0.0.1.
class ForwardProxy {
 public:
  explicit ForwardProxy(const fs::path& dir);
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  std::unique_ptr<Child> child_;
};

// A key pair made by the real minisign (no password): files and the base64 of the public key file.
struct MinisignKeys {
  fs::path publicKey;
  fs::path secretKey;
  std::string pubkeyBase64;
};
MinisignKeys makeMinisignKeys(const fs::path& dir, const std::string& name);
// The base64 of a signature file that the real minisign makes for `file`.
std::string minisignSign(const MinisignKeys& keys, const fs::path& file, bool legacy);

// Sets or unsets environment variables for one scope.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values);
  ~ScopedEnv();

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Waits for a callback-style result.
template <class T>
class Waiter {
 public:
  auto callback() {
    return [this](T value) { promise_.set_value(std::move(value)); };
  }
  T get() {
    auto future = promise_.get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("timed out");
    return future.get();
  }

 private:
  std::promise<T> promise_;
};

int freePort();

}  // namespace mv::updater::test
