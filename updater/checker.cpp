/*
 * Runs an update check. A CheckRun walks the configured endpoints in order: it fills each URL
 * template, issues one GET and collects the body, and it stops at the first 204 or usable
 * manifest. decideUpdate then applies the version comparator, picks the platform entry and builds
 * the UpdateHandle. A failure that moves on to the next endpoint is remembered, so that it can be
 * reported once the list runs out.
 */
#include "updater/checker.h"

#include <memory>

#include "updater/install_location.h"

namespace mv::updater {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a value that contains the placeholder is not
  // expanded again.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

std::string platformsMissingMessage(const std::vector<std::string>& keys) {
  std::string list = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", \"" : "\"") + keys[i] + "\"";
  list += "]";
  return "None of the fallback platforms `" + list + "` were found in the response `platforms` object";
}

struct Selected {
  Url url;
  std::string signature;
};

UpdateResult<Selected> resolvePlatform(const UpdateChecker& checker, const UpdateManifest& manifest) {
  if (checker.options.target) {
    // An explicit target is looked up as given, with no fallback keys.
    const std::string& key = *checker.options.target;
    // Without a `platforms` object the manifest's top-level url and signature are used, whatever
    // the target.
    if (!manifest.platforms) return Selected{*manifest.url, *manifest.signature};
    if (const PlatformEntry* entry = manifest.findPlatform(key)) return Selected{entry->url, entry->signature};
    return updateError(UpdateErrorKind::PlatformMissing,
                       "the platform `" + key + "` was not found in the response `platforms` object");
  }
  // Keys are tried most specific first, and all of them appear in the error if none matches.
  const auto keys = candidatePlatformKeys(checker.platform);
  if (!manifest.platforms) return Selected{*manifest.url, *manifest.signature};
  for (const auto& key : keys)
    if (const PlatformEntry* entry = manifest.findPlatform(key)) return Selected{entry->url, entry->signature};
  return updateError(UpdateErrorKind::PlatformsMissing, platformsMissingMessage(keys));
}

// One run of the endpoint loop. Kept alive by the callbacks of its current request.
class CheckRun : public std::enable_shared_from_this<CheckRun> {
 public:
  // The caller's headers get an Accept header only when they lack one. The target placeholder
  // falls back to the OS name, and the version is percent-encoded once for all endpoints.
  CheckRun(UpdateChecker checker, UpdateChecker::Done done) : checker_(std::move(checker)), done_(std::move(done)) {
    headers_ = checker_.options.headers;
    if (!findHeader(headers_, "Accept")) headers_.emplace_back("Accept", "application/json");
    target_ = checker_.options.target.value_or(checker_.platform.os);
    version_ = encodeVersionForUrl(checker_.currentVersion.toString());
  }

  void next() {
    if (index_ == checker_.endpoints.size()) return afterLoop();
    const std::string text = fillEndpointTemplate(checker_.endpoints[index_].href(), version_, target_,
                                                  checker_.platform.arch, checker_.platform.packageKind);
    auto url = Url::parse(text);
    // A template that fails to parse as a URL ends the whole check instead of skipping to the next
    // endpoint.
    if (!url) return finish(updateError(UpdateErrorKind::UrlInvalid, url.error()));

    HttpRequest request;
    request.url = std::string(url->href());
    request.headers = headers_;
    request.timeout = checker_.options.timeout;
    if (checker_.options.proxy) request.proxy = std::string(checker_.options.proxy->href());
    request.acceptInvalidCerts = checker_.config.dangerousAcceptInvalidCerts;
    request.acceptInvalidHostnames = checker_.config.dangerousAcceptInvalidHostnames;

    // These are reset for each endpoint, so a previous endpoint's body or response flag never
    // carries over.
    body_.clear();
    responded_ = false;
    // Each callback holds a shared_ptr to this run, which keeps the run alive while the HTTP
    // engine holds the handler. check() keeps no reference of its own.
    auto self = shared_from_this();
    HttpHandler handler;
    handler.onHead = [self](const HttpResponseHead& head) { return self->onHead(head); };
    handler.onChunk = [self](std::string_view chunk) {
      self->body_.append(chunk);
      return true;
    };
    handler.onComplete = [self](Status status) { self->onComplete(std::move(status)); };
    // A request that cannot be started ends the check with a transport error, and no later
    // endpoint is tried.
    if (auto started = checker_.http->start(std::move(request), std::move(handler)); !started)
      finish(updateError(UpdateErrorKind::Transport, started.error()));
  }

 private:
  bool onHead(const HttpResponseHead& head) {
    responded_ = true;
    // A 204 answers "no update" at once; only a 2xx status returns true.
    if (head.status == 204) {
      finish(std::optional<UpdateHandle>{});
      return false;
    }
    if (head.status < 200 || head.status > 299) {
      ++index_;  // the remembered error stays as it was
      next();
      return false;
    }
    return true;
  }

  void onComplete(Status status) {
    // A failure before any head arrived is remembered and the next endpoint is tried. Once a head
    // has been seen, a failed body ends the check.
    if (!status) {
      if (responded_) return finish(updateError(UpdateErrorKind::Transport, status.error()));
      remembered_ = UpdateError{UpdateErrorKind::Transport, status.error()};
      ++index_;
      return next();
    }
    auto document = parseManifestDocument(body_);
    // A body that does not parse ends the check, whereas a parsed but invalid manifest only moves
    // on to the next endpoint.
    if (!document) return finish(updateError(UpdateErrorKind::Transport, "error decoding response body: " + document.error()));
    auto manifest = readUpdateManifest(*document);
    if (!manifest) {
      remembered_ = UpdateError{UpdateErrorKind::ManifestInvalid, manifest.error()};
      ++index_;
      return next();
    }
    remembered_.reset();
    finish(decideUpdate(checker_, *manifest, std::move(document->json)));
  }

  void afterLoop() {
    // Only the latest remembered failure is reported. If none was remembered, for example because
    // every endpoint answered with a non-2xx status, the result is NoRelease.
    if (remembered_) return finish(fail(*remembered_));
    finish(updateError(UpdateErrorKind::NoRelease, kNoReleaseMessage));
  }

  void finish(UpdateResult<std::optional<UpdateHandle>> result) {
    // done_ is cleared before it is called, so the callback runs at most once and later finish
    // calls do nothing.
    if (done_) std::exchange(done_, nullptr)(std::move(result));
  }

  UpdateChecker checker_;
  UpdateChecker::Done done_;
  HeaderList headers_;
  std::string target_;
  std::string version_;
  std::size_t index_ = 0;
  std::optional<UpdateError> remembered_;
  std::string body_;
  bool responded_ = false;
};

}  // namespace

bool isNewer(const SemVer& current, const UpdateManifest& manifest) { return manifest.version > current; }

VersionComparator allowDowngradesComparator() {
  return [](const SemVer& current, const UpdateManifest& manifest) { return manifest.version != current; };
}

std::string encodeVersionForUrl(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : version) {
    const auto c = static_cast<unsigned char>(ch);
    // For example, '+' (0x2B) becomes "%2B": the high nibble gives '2' and the low nibble gives
    // 'B'.
    if (c <= 0x1F || c >= 0x7F || c == '+') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string fillEndpointTemplate(std::string_view endpoint, std::string_view version, std::string_view target,
                                 std::string_view arch, std::string_view packageKind) {
  std::string text(endpoint);
  const std::pair<std::string_view, std::string_view> names[] = {
      {"current_version", version}, {"target", target}, {"arch", arch}, {"bundle_type", packageKind}};
  // The encoded placeholder form is replaced before the literal braces. ".../{{target}}/{{arch}}"
  // with "linux" and "x86_64" becomes ".../linux/x86_64".
  for (const auto& [name, value] : names) replaceAll(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : names) replaceAll(text, "{{" + std::string(name) + "}}", value);
  return text;
}

std::vector<std::string> candidatePlatformKeys(const PlatformConstants& platform) {
  std::vector<std::string> keys;
  if (platform.packageKind != "unknown") keys.push_back(platform.os + "-" + platform.arch + "-" + platform.packageKind);
  keys.push_back(platform.os + "-" + platform.arch);
  return keys;
}

UpdateResult<std::optional<UpdateHandle>> decideUpdate(const UpdateChecker& checker, const UpdateManifest& manifest,
                                                       OrderedJson rawJson) {
  // With no comparator set, isNewer decides, so an equal version is never an update.
  const bool update = checker.options.comparator ? checker.options.comparator(checker.currentVersion, manifest)
                                                 : isNewer(checker.currentVersion, manifest);
  // The platform entry must exist even when the answer is "no update".
  auto selected = resolvePlatform(checker, manifest);
  if (!selected) return fail(std::move(selected).error());
  if (!update) return std::optional<UpdateHandle>{};
  // The handle starts with the check's headers and no timeout, and a download may set both for
  // itself.
  return std::optional<UpdateHandle>(UpdateHandle{
      checker.currentVersion.toString(),
      manifest.version.toString(),
      manifest.pub_date,
      manifest.notes,
      std::move(rawJson),
      std::move(selected->url),
      std::move(selected->signature),
      checker.options.headers,
      std::nullopt,
      checker.options.proxy,
      checker.config,
      checker.installLocation,
      checker.mainThread,
  });
}

void UpdateChecker::check(Done done) const {
  std::make_shared<CheckRun>(*this, std::move(done))->next();
}

UpdateResult<UpdateChecker> build_checker(const UpdateServiceConfig& config, UpdateCheckOptions options,
                                          const UpdaterContext& context) {
  // An empty endpoint list fails here, before any request is made.
  if (config.endpoints.empty()) return updateError(UpdateErrorKind::EndpointsMissing, kEndpointsMissingMessage);
  std::filesystem::path installLocation;
  // An override is used as given. Otherwise the location is derived from the executable path, and
  // an error from that path becomes an Io error.
  if (context.installLocationOverride) {
    installLocation = *context.installLocationOverride;
  } else {
    if (!context.executablePath) return updateError(UpdateErrorKind::Io, context.executablePath.error());
    auto derived = deriveInstallLocation(*context.executablePath);
    if (!derived) return fail(std::move(derived).error());
    installLocation = std::move(*derived);
  }
  return UpdateChecker{config.endpoints, context.currentVersion, std::move(options), context.platform, config,
                       std::move(installLocation), context.mainThread, context.http};
}

}  // namespace mv::updater
