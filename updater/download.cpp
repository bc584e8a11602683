/*
 * Downloads an update package through HttpEngine into one memory buffer and passes it to `done`
 * only after verify_package accepts it against the handle's signature and public key.
 * fetch_package builds a shared FetchRun that all three HTTP callbacks capture, so the run lives
 * on after this call returns. onHead rejects non-2xx statuses and reserves room from
 * Content-Length. onChunk reports each chunk and appends it. onComplete reports the end and runs
 * verification, on verifyOn when one is given. FetchRun::finish is the single exit through which
 * every outcome reaches `done`.
 */
#include "updater/download.h"

#include <limits>
#include <memory>
#include <new>

#include "updater/minisign.h"

namespace mv::updater {
namespace {

// Maps a status code to its standard reason phrase, or to null for any code not listed;
// statusWithReason then prints the bare number.
const char* reasonPhrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return nullptr;
  }
}

// One download. Kept alive by the callbacks of its request.
struct FetchRun {
  ReportChunk reportChunk;
  ReportEnd reportEnd;
  FetchDone done;
  Executor verifyOn;
  std::string signature;
  std::string pubkey;
  // Parsed from the final response's Content-Length; it stays empty when the header is absent or
  // unparseable, and it is passed along with each chunk report.
  std::optional<std::uint64_t> contentLength;
  // Grows with every chunk; it is moved into the result on success and released when verification
  // fails.
  Bytes buffer;

  // std::exchange empties `done` before calling it, so any later finish does nothing and the
  // callback runs at most once.
  void finish(UpdateResult<Bytes> result) {
    if (done) std::exchange(done, nullptr)(std::move(result));
  }
};

}  // namespace

// Started carries contentLength as a number, or as JSON null when the length is unknown; Progress
// carries chunkLength; Finished has no data member.
OrderedJson DownloadProgressEvent::toJson() const {
  OrderedJson out = OrderedJson::object();
  if (const auto* started = std::get_if<Started>(&value)) {
    out["event"] = "Started";
    out["data"] = OrderedJson::object();
    out["data"]["contentLength"] = started->contentLength ? OrderedJson(*started->contentLength) : OrderedJson();
  } else if (const auto* progress = std::get_if<Progress>(&value)) {
    out["event"] = "Progress";
    out["data"] = OrderedJson::object();
    out["data"]["chunkLength"] = progress->chunkLength;
  } else {
    out["event"] = "Finished";
  }
  return out;
}

// Accumulates decimal digits and checks before each step that the value stays within 2^64−1. With
// n = 1844674407370955161 and digit 6, (max − 6)/10 is 1844674407370955160, so n exceeds it and
// the parse fails. With digit 5 instead, the limit is 1844674407370955161 and the result is
// exactly the maximum.
std::optional<std::uint64_t> parseContentLength(std::string_view value) {
  // One leading plus sign is dropped; a lone "+" then becomes empty and yields no length.
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// An unlisted code such as 299 gives just "299".
std::string statusWithReason(long status) {
  const char* reason = reasonPhrase(status);
  return reason ? std::to_string(status) + " " + reason : std::to_string(status);
}

// Copies what the callbacks need from the handle into the run, so no callback refers back to the
// handle after this call returns.
void fetch_package(const UpdateHandle& handle, HttpEngine& http, ReportChunk report_chunk, ReportEnd report_end,
                   FetchDone done, Executor verifyOn) {
  auto run = std::make_shared<FetchRun>();
  run->reportChunk = std::move(report_chunk);
  run->reportEnd = std::move(report_end);
  run->done = std::move(done);
  run->verifyOn = std::move(verifyOn);
  run->signature = handle.signature;
  run->pubkey = handle.config.pubkey;

  HttpRequest request;
  request.url = std::string(handle.package_url.href());
  request.headers = handle.headers;
  // A caller-supplied Accept header, matched case-insensitively, is kept as it is; otherwise the
  // request asks for raw bytes.
  if (!findHeader(request.headers, "Accept")) request.headers.emplace_back("Accept", "application/octet-stream");
  request.timeout = handle.timeout;
  if (handle.proxy) request.proxy = std::string(handle.proxy->href());
  request.acceptInvalidCerts = handle.config.dangerousAcceptInvalidCerts;
  request.acceptInvalidHostnames = handle.config.dangerousAcceptInvalidHostnames;

  HttpHandler handler;
  handler.onHead = [run](const HttpResponseHead& head) {
    // Any status outside 200–299 finishes with DownloadFailed and returns false. This ends the
    // transfer quietly, so onComplete never runs and `done` is reached only from here.
    if (head.status < 200 || head.status > 299) {
      run->finish(updateError(UpdateErrorKind::DownloadFailed,
                              "`Download request failed with status: " + statusWithReason(head.status) + "`"));
      return false;
    }
    // A value that fails to parse leaves the length unknown, so progress reports carry no total.
    if (const std::string* length = findHeader(head.headers, "Content-Length"))
      run->contentLength = parseContentLength(*length);
    // The announced length saves the buffer's regrowth copies; a length the memory cannot hold is
    // left to the growth of the buffer, which fails on its own terms if the body really is that big.
    if (run->contentLength) {
      try {
        // reserve may throw length_error or bad_alloc; both derive from std::exception and are
        // swallowed here.
        run->buffer.reserve(static_cast<std::size_t>(*run->contentLength));
      } catch (const std::exception&) {
      }
    }
    return true;
  };
  handler.onChunk = [run](std::string_view chunk) {
    // Progress is reported before the append, so a chunk that then fails to fit has still been
    // counted.
    if (run->reportChunk) run->reportChunk(chunk.size(), run->contentLength);
    try {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
      run->buffer.insert(run->buffer.end(), bytes, bytes + chunk.size());
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  handler.onComplete = [run](Status status) {
    // A failed transfer skips the end report and goes straight to `done` as a Transport error.
    if (!status) return run->finish(updateError(UpdateErrorKind::Transport, status.error()));
    if (run->reportEnd) run->reportEnd();
    // Capturing `run` again keeps the run alive when verification is handed to another executor
    // after the transfer has been freed.
    auto verify = [run] {
      auto verified = verify_package(run->buffer, run->signature, run->pubkey);
      if (!verified) {
        // Swapping with an empty vector releases the capacity, not just the contents, before the
        // error is delivered.
        Bytes().swap(run->buffer);
        return run->finish(fail(std::move(verified).error()));
      }
      run->finish(std::move(run->buffer));
    };
    // Without an executor the check runs inline on the HTTP thread, so the callbacks of other
    // transfers wait until it ends.
    if (run->verifyOn) run->verifyOn(std::move(verify));
    else verify();
  };

  // When the engine refuses the request, no callback will ever run, so the failure is reported
  // here directly.
  if (auto started = http.start(std::move(request), std::move(handler)); !started)
    run->finish(updateError(UpdateErrorKind::Transport, started.error()));
}

}  // namespace mv::updater
