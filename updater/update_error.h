/*
 * Defines the updater's failure type, a kind plus the page-facing message. It also provides the
 * UpdateResult and UpdateStatus aliases and the shared message texts. updateError builds the
 * failure value that functions returning those aliases hand back, as deriveInstallLocation does.
 */
#pragma once
// The updater's failures: a kind plus the exact message the page receives.

#include <string>
#include <utility>

#include "base/result.h"

namespace mv::updater {

enum class UpdateErrorKind {
  EndpointsMissing,
  Io,
  ManifestInvalid,
  NoRelease,
  InstallLocationUndetermined,
  UrlInvalid,
  Transport,
  PlatformMissing,
  PlatformsMissing,
  DownloadFailed,
  SignatureInvalid,
  Base64Invalid,
  SignatureNotText,
  HeaderInvalid,
  DateFormat,
  InsecureEndpoint,
  Bridge,
};

struct UpdateError {
  UpdateErrorKind kind;
  std::string message;

  // The defaulted comparison requires both the kind and the exact message to match.
  bool operator==(const UpdateError&) const = default;
};

template <class T>
using UpdateResult = Result<T, UpdateError>;
using UpdateStatus = Result<void, UpdateError>;

// Callers return this directly from functions whose result is UpdateResult or UpdateStatus.
inline Failure<UpdateError> updateError(UpdateErrorKind kind, std::string message) {
  return {UpdateError{kind, std::move(message)}};
}

inline constexpr char kNoReleaseMessage[] = "Could not fetch a valid release JSON from the remote";
inline constexpr char kEndpointsMissingMessage[] = "Updater does not have any endpoints set.";
inline constexpr char kInstallLocationMessage[] = "Failed to determine updater package extract path.";
inline constexpr char kInsecureEndpointMessage[] =
    "The configured updater endpoint must use a secure protocol like `https`.";

}  // namespace mv::updater
