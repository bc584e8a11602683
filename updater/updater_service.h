#pragma once
// The "updater" service: reads its configuration section at start-up and lends the four page commands.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/service.h"
#include "updater/commands.h"

namespace mv::updater {

// Test seams for the page runner; the shipped shell sets none of them.
struct UpdaterServiceOptions {
  std::vector<std::string> endpoints;    // replace the configured endpoints when not empty
  std::optional<std::string> pubkey;     // replaces the configured key
  bool insecureTransport = false;        // allows plain-HTTP endpoints
  std::optional<std::filesystem::path> installLocation;  // never the build tree in tests
  std::optional<std::string> caFile;     // trust a test certificate authority
};

class UpdaterService final : public Service {
 public:
  explicit UpdaterService(UpdaterServiceOptions options = {});
  std::string name() const override { return "updater"; }
  Status initialize(App& app, const nlohmann::json& config) override;
  void lendCommands(CommandRegistry& registry) override;

  // The section with the test seams applied.
  nlohmann::json effectiveSection(const nlohmann::json& section) const;

 private:
  UpdaterServiceOptions options_;
  // Filled by initialize(), before the loop runs and so before any command; read-only afterwards.
  std::shared_ptr<UpdaterRuntime> runtime_;
};

}  // namespace mv::updater
