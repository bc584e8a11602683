/*
 * Parses handed-over URL strings into a batch, sends it to the page as an array of hrefs and
 * stores it for current(); the JSON is built outside the lock.
 */
#include "deeplink/deep_link_service.h"

namespace mv::deeplink {

UrlBatch parseHandedOverUrls(const std::vector<std::string>& texts) {
  UrlBatch batch;
  batch.reserve(texts.size());
  for (const auto& text : texts)
    if (auto url = Url::parse(text)) batch.push_back(std::move(*url));
  return batch;
}

nlohmann::ordered_json batchToJson(const UrlBatch& batch) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& url : batch) out.push_back(std::string(url.href()));
  return out;
}

void DeepLinkService::onUrlsOpened(const UrlBatch& batch) {
  // Because the event goes out before the batch is stored, a get_current that races this call can
  // still return the previous batch.
  if (emit_) emit_(kNewUrlEvent, batchToJson(batch));
  std::lock_guard lock(currentMutex_);
  current_ = batch;
}

nlohmann::ordered_json DeepLinkService::current() const {
  std::optional<UrlBatch> copy;
  {
    std::lock_guard lock(currentMutex_);
    copy = current_;
  }
  if (!copy) return nullptr;
  return batchToJson(*copy);
}

}  // namespace mv::deeplink
