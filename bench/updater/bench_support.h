#pragma once
// A loopback HTTP server that sends one file per request with sendfile, and small process helpers.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace mv::updater::bench {

class FileServer {
 public:
  explicit FileServer(std::filesystem::path file);
  ~FileServer();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package"; }

 private:
  void serve(int client) const;
  std::filesystem::path file_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

int runQuiet(const std::vector<std::string>& argv);
long peakRssKiB();
std::filesystem::path benchTempDir(const std::string& name);

}  // namespace mv::updater::bench
