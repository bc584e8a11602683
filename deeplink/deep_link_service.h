#pragma once
// The deep-link service's state: the most recent batch of URLs handed over by the system, kept for
// get_current, and the configuration block.
//
// Threads: onUrlsOpened runs on the main thread, current() on workers that run page commands. The only
// shared datum is the batch, guarded by currentMutex_ and held only for the copy in or out.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "deeplink/link_settings.h"

namespace mv::deeplink {

inline constexpr const char* kNewUrlEvent = "deep-link://new-url";

using UrlBatch = std::vector<Url>;

// Parses what the system handed over; strings that are not valid URLs are left out without a report.
UrlBatch parseHandedOverUrls(const std::vector<std::string>& texts);

// The batch as the page sees it: an array of hrefs in arrival order.
nlohmann::ordered_json batchToJson(const UrlBatch& batch);

class DeepLinkService {
 public:
  // Emits one event to every target; a failure to emit is the emitter's to swallow.
  using EmitToAll = std::function<void(const char* event, const nlohmann::ordered_json& payload)>;

  DeepLinkService(std::optional<LinkSettings> settings, EmitToAll emit)
      : settings_(std::move(settings)), emit_(std::move(emit)) {}

  // One hand-over: the event first, then the batch replaces the stored one (even when empty).
  void onUrlsOpened(const UrlBatch& batch);

  // Null until the first batch, then the latest batch's hrefs.
  nlohmann::ordered_json current() const;

  const std::optional<LinkSettings>& settings() const { return settings_; }

 private:
  const std::optional<LinkSettings> settings_;
  const EmitToAll emit_;
  mutable std::mutex currentMutex_;
  std::optional<UrlBatch> current_;  // guarded by currentMutex_
};

}  // namespace mv::deeplink
