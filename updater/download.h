#pragma once
// Fetching the package an UpdateHandle points to, with progress, into one in-memory buffer, then the
// minisign check of the whole buffer. Nothing is written to disk.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "updater/base64.h"
#include "updater/http_client.h"
#include "updater/manifest.h"
#include "updater/update_error.h"
#include "updater/update_handle.h"

namespace mv::updater {

// One progress report for the page: Started (announced length or none), Progress, Finished.
struct DownloadProgressEvent {
  struct Started {
    std::optional<std::uint64_t> contentLength;
  };
  struct Progress {
    std::uint64_t chunkLength = 0;
  };
  struct Finished {};
  std::variant<Started, Progress, Finished> value;

  // {"event":"Started","data":{"contentLength":N}} and so on.
  OrderedJson toJson() const;
};

using ReportChunk = std::function<void(std::size_t chunkLength, std::optional<std::uint64_t> contentLength)>;
using ReportEnd = std::function<void()>;
using FetchDone = std::function<void(UpdateResult<Bytes>)>;
// Where the verification of a complete body runs; empty runs it on the HTTP thread.
using Executor = std::function<void(std::function<void()>)>;

// Digits only with an optional leading "+", within 64 bits; anything else announces no length.
std::optional<std::uint64_t> parseContentLength(std::string_view value);
// "404 Not Found"
std::string statusWithReason(long status);

// Asynchronous. report_chunk and report_end are called in order on the HTTP thread; `done` exactly once.
void fetch_package(const UpdateHandle& handle, HttpEngine& http, ReportChunk report_chunk, ReportEnd report_end,
                   FetchDone done, Executor verifyOn = {});

}  // namespace mv::updater
