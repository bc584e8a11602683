#pragma once
// The updater's page commands: "plugin:updater|check", "|download", "|install" and
// "|download_and_install". What one command hands to a later one lives in the calling web view's
// HandleTable; the service itself keeps no state between calls.

#include <memory>

#include "bridge/core/command.h"
#include "bridge/core/handle_table.h"
#include "updater/base64.h"
#include "updater/checker.h"
#include "updater/elevation.h"
#include "updater/http_client.h"
#include "updater/service_config.h"

namespace mv::updater {

// What the commands share for the life of the service; read-only once built.
struct UpdaterRuntime {
  UpdateServiceConfig config;
  UpdaterContext context;  // context.http points at `http`
  std::unique_ptr<HttpEngine> http;
  std::unique_ptr<Elevation> elevation;
};

// A found update, kept for the page.
class UpdateResource final : public bridge::Resource {
 public:
  explicit UpdateResource(UpdateHandle handle) : handle_(std::move(handle)) {}
  std::string_view typeName() const override { return "UpdateHandle"; }
  const UpdateHandle& handle() const { return handle_; }

 private:
  UpdateHandle handle_;
};

// Verified package bytes, kept for a later install.
class DownloadedPackage final : public bridge::Resource {
 public:
  explicit DownloadedPackage(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::string_view typeName() const override { return "DownloadedPackage"; }
  const Bytes& bytes() const { return bytes_; }
  void close() override { Bytes().swap(bytes_); }

 private:
  Bytes bytes_;
};

// "invalid HTTP header name" / "failed to parse header value" checks of one [name, value] pair.
UpdateStatus checkHeaderPair(std::string_view name, std::string_view value);

bridge::CommandGroup updaterCommands(std::shared_ptr<const UpdaterRuntime> runtime);

}  // namespace mv::updater
