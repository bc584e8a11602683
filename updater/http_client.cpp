/*
 * Implements HttpEngine on libcurl. start() configures an easy handle inside a Transfer and queues
 * it under a mutex; one thread runs a multi loop that adopts queued transfers, drives them and
 * completes the finished ones. curl calls onHeaderLine for each header line and onBody for each
 * body piece, both with the Transfer as user data. The first body piece, or a successful end
 * without a body, delivers the head to the handler. A handler that rejects the head marks the
 * transfer as ended quietly, after which neither onComplete nor the shutdown error is sent.
 */
#include "updater/http_client.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "updater/http_proxy.h"

#ifndef MV_UPDATER_VERSION
#define MV_UPDATER_VERSION "0.0.0"
#endif

namespace mv::updater {
namespace {

// Lowers each byte through unsigned char, since std::tolower on a negative char value is
// undefined.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Trailing CR and LF are stripped as well as blanks, because each header line arrives with its
// line ending.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Everything before the first colon, or empty when there is none; chooseProxy uses it to pick the
// matching environment variable.
std::string_view schemeOf(std::string_view url) {
  const auto colon = url.find(':');
  return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

// Global curl setup runs once per process, even when several engines are created on different
// threads.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's curl handle and everything curl points into while it runs.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpHandler handler;
  HttpRequest request;
  ProxyChoice proxy;
  HttpResponseHead head;
  // curl writes its detailed message here; when the first byte stays zero, errorText falls back to
  // the generic text for the code.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool headDelivered = false;
  // Set when onHead returned false; every later body callback and the completion of this transfer
  // are then suppressed.
  bool endedQuietly = false;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }

  // False when the handler does not want the body.
  bool deliverHead() {
    // The head is delivered once; later calls repeat the handler's first answer.
    if (headDelivered) return !endedQuietly;
    headDelivered = true;
    // The status is read from curl at this point, so after redirects it is the final response's
    // code.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    if (handler.onHead && !handler.onHead(head)) endedQuietly = true;
    return !endedQuietly;
  }

  std::string errorText(CURLcode code) const {
    if (errorBuffer[0] != '\0') return errorBuffer;
    return curl_easy_strerror(code);
  }
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->head.headers.clear();  // a new response (after a redirect or an interim 1xx answer)
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Lines without a colon, such as the blank line that ends a head, are skipped; both name and
    // value are trimmed.
    t->head.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  // Returning the full length tells curl the line was consumed; any other value aborts the
  // transfer.
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Returning 0 makes curl fail the transfer with a write error; for a rejected head, finish()
  // then sees endedQuietly and stays silent.
  if (!t->deliverHead()) return 0;
  if (t->handler.onChunk && !t->handler.onChunk(std::string_view(data, size * count))) return 0;
  return size * count;
}

}  // namespace

const std::string* findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (equalsIgnoreCase(key, name)) return &value;
  return nullptr;
}

std::string_view updaterUserAgent() { return "morvelant-updater/" MV_UPDATER_VERSION; }

struct HttpEngine::Loop {
  HttpEngineOptions options;
  CURLM* multi = nullptr;
  std::mutex mutex;  // guards incoming and stopping; taken by start() on any thread
  std::vector<std::unique_ptr<Transfer>> incoming;
  bool stopping = false;
  std::map<CURL*, std::unique_ptr<Transfer>> active;  // "mv-http" thread only
  std::thread thread;
  bool ownsItself = false;  // set on the "mv-http" thread when the engine is destroyed from it

  // After the loop has ended: unfinished transfers complete with an error, then curl is released.
  void shutdown() {
    // Queued transfers were never added to the multi handle, so only the active ones are removed
    // from it.
    std::vector<std::unique_ptr<Transfer>> unfinished = std::move(incoming);
    for (auto& [easy, t] : active) {
      curl_multi_remove_handle(multi, easy);
      unfinished.push_back(std::move(t));
    }
    active.clear();
    // These callbacks run on whichever thread performs the shutdown: the destroying thread, or the
    // loop thread when the engine was destroyed from its own callback.
    for (auto& t : unfinished)
      if (!t->endedQuietly && t->handler.onComplete) t->handler.onComplete(fail("the HTTP client was shut down"));
    unfinished.clear();
    curl_multi_cleanup(multi);
  }

  // Each pass adopts newly queued transfers, lets curl move data and completes finished transfers.
  // It then waits up to one second for activity or for a wakeup from start() or the destructor.
  void run() {
    pthread_setname_np(pthread_self(), "mv-http");
    while (true) {
      std::vector<std::unique_ptr<Transfer>> fresh;
      {
        std::lock_guard lock(mutex);
        // The stop flag is read only between passes, so a pass already under way finishes its
        // callbacks first.
        if (stopping) break;
        fresh.swap(incoming);
      }
      for (auto& t : fresh) {
        CURL* easy = t->easy;
        curl_multi_add_handle(multi, easy);
        active.emplace(easy, std::move(t));
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        // If a callback just destroyed the engine, the loop returns at once without touching curl
        // again, and the thread body runs the shutdown.
        if (ownsItself) return;
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  void finish(CURL* easy, CURLcode code) {
    curl_multi_remove_handle(multi, easy);
    auto node = active.extract(easy);
    // A handle missing from the map is ignored, so a duplicate message cannot complete a transfer
    // twice.
    if (node.empty()) return;
    // Taking ownership out of the map frees the Transfer, its curl handle and its handler when
    // this function returns, after the callback has run.
    std::unique_ptr<Transfer> t = std::move(node.mapped());
    if (t->endedQuietly) return;
    if (code == CURLE_OK) {
      // A response without a body delivers its head here; a rejection at this point also ends
      // quietly.
      if (!t->deliverHead()) return;
      if (t->handler.onComplete) t->handler.onComplete(Status{});
    } else if (t->handler.onComplete) {
      t->handler.onComplete(fail(t->errorText(code)));
    }
  }
};

HttpEngine::HttpEngine(HttpEngineOptions options) : loop_(std::make_unique<Loop>()) {
  initCurlOnce();
  loop_->options = std::move(options);
  loop_->multi = curl_multi_init();
  // The thread captures the raw Loop rather than the engine, so it can keep running and delete the
  // Loop after the engine is gone.
  loop_->thread = std::thread([loop = loop_.get()] {
    loop->run();
    // The engine was destroyed from one of its own callbacks: this thread finishes the shutdown.
    if (loop->ownsItself) {
      loop->shutdown();
      delete loop;
    }
  });
}

HttpEngine::~HttpEngine() {
  {
    std::lock_guard lock(loop_->mutex);
    loop_->stopping = true;
  }
  // A destructor running inside a callback on the loop thread cannot join that same thread.
  if (std::this_thread::get_id() == loop_->thread.get_id()) {
    // Joining would wait for this very thread; the loop ends after the running callback returns.
    loop_->ownsItself = true;
    loop_->thread.detach();
    loop_.release();
    return;
  }
  // Wakes a loop blocked in curl_multi_poll so it sees the stop flag without waiting out the
  // one-second poll.
  curl_multi_wakeup(loop_->multi);
  loop_->thread.join();
  loop_->shutdown();
}

Status HttpEngine::start(HttpRequest request, HttpHandler handler) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->handler = std::move(handler);
  const HttpRequest& r = t->request;
  // The proxy is chosen per request from the environment as it is when start() runs, and a scheme
  // curl would refuse fails before any handle is made.
  t->proxy = chooseProxy(schemeOf(r.url), r.proxy, processEnvironment());
  if (auto valid = checkProxyUrl(t->proxy.proxy); !valid) return valid;

  t->easy = curl_easy_init();
  if (t->easy == nullptr) return fail("failed to create the HTTP client");
  for (const auto& [name, value] : r.headers) {
    // curl sends "Name;" as a header with an empty value ("Name:" would remove the header).
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(t->headerList, line.c_str());
    // On failure the partial list is still owned by the Transfer and is freed with it.
    if (grown == nullptr) return fail("failed to create the HTTP client");
    t->headerList = grown;
  }

  CURL* e = t->easy;
  // The pointer handed to curl stays valid because the Transfer is heap-allocated and only its
  // unique_ptr is ever moved.
  Transfer* self = t.get();
  // A local string is enough, since curl copies string options when they are set.
  const std::string userAgent(updaterUserAgent());
  bool ok = curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // Larger receive buffers mean fewer callbacks (and progress events) for big packages.
  ok &= curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, r.acceptInvalidCerts ? 0L : 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, r.acceptInvalidHostnames ? 0L : 2L) == CURLE_OK;
  if (loop_->options.caFile)
    ok &= curl_easy_setopt(e, CURLOPT_CAINFO, loop_->options.caFile->c_str()) == CURLE_OK;
  if (r.timeout) {
    // curl reads 0 as "no limit"; a zero limit expires at once instead.
    const long ms = std::max<long>(1, static_cast<long>(r.timeout->count()));
    ok &= curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms) == CURLE_OK;
  }
  // An empty proxy string switches curl's own environment lookup off: the choice above is final.
  ok &= curl_easy_setopt(e, CURLOPT_PROXY, t->proxy.proxy.c_str()) == CURLE_OK;
  if (!t->proxy.noProxy.empty())
    ok &= curl_easy_setopt(e, CURLOPT_NOPROXY, t->proxy.noProxy.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeaderLine) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_HEADERDATA, self) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_WRITEDATA, self) == CURLE_OK;
  if (!ok) return fail("failed to create the HTTP client");

  {
    std::lock_guard lock(loop_->mutex);
    // Once stopping is set, the request is refused instead of being queued to a loop that will
    // never adopt it, and the Transfer is freed here without any callback.
    if (loop_->stopping) return fail("the HTTP client was shut down");
    loop_->incoming.push_back(std::move(t));
  }
  curl_multi_wakeup(loop_->multi);
  return {};
}

}  // namespace mv::updater
