#pragma once
// One found update: everything the download, the verification and the installation need.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/rfc3339.h"
#include "base/url.h"
#include "updater/http_client.h"
#include "updater/manifest.h"
#include "updater/service_config.h"

namespace mv::updater {

// Queues a task on the main thread's event loop; false when it could not be queued.
using MainThreadPoster = std::function<bool(std::function<void()>)>;

struct UpdateHandle {
  std::string current_version;
  std::string version;
  std::optional<DateTime> date;
  std::optional<std::string> body;
  OrderedJson raw_json;
  Url package_url;
  std::string signature;
  HeaderList headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<Url> proxy;
  UpdateServiceConfig config;
  std::filesystem::path install_location;
  MainThreadPoster main_thread;
};

}  // namespace mv::updater
