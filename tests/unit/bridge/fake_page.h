/*
 * Implements PageSink for tests by appending each evaluated script, paired with its web view
 * label, to a mutex-guarded list; take() swaps the list out, so each check sees only the scripts
 * evaluated since the last take.
 */
#pragma once
// A page that records the scripts the bridge evaluates, per web view label.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/core/page_sink.h"

namespace mv::bridge::testing {

class FakePage final : public PageSink {
 public:
  // Defaults to a single web view labelled main.
  explicit FakePage(std::vector<std::string> labels = {"main"}) : labels_(std::move(labels)) {}
  void evaluateScript(const std::string& label, std::string script) override {
    std::lock_guard lock(mutex_);
    scripts.emplace_back(label, std::move(script));
  }
  std::vector<std::string> webviewLabels() const override { return labels_; }
  std::vector<std::pair<std::string, std::string>> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(scripts, {});
  }

  std::vector<std::pair<std::string, std::string>> scripts;

 private:
  std::mutex mutex_;
  std::vector<std::string> labels_;
};

}  // namespace mv::bridge::testing
