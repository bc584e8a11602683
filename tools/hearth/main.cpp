// hearth: packages and signs update releases.
//
//   hearth sign --secret-key KEY [--legacy] [--trusted-comment TEXT] [--password-file F] FILE
//       writes FILE.sig, a minisign signature file (prehashed unless --legacy)
//   hearth bundle --app-dir DIR --out PACKAGE.tar.gz --secret-key KEY --version V --url URL
//                 [--notes TEXT] [--pub-date RFC3339] [--platform KEY] [--legacy]
//                 [--password-file F] [--manifest FILE]
//       writes the package, PACKAGE.tar.gz.sig and the manifest (default PACKAGE.json): the static
//       form with --platform, else the dynamic form
//   hearth pubkey --secret-key KEY [--password-file F]
//       prints the public key file for the secret key
//
// A secret key encrypted with a password needs --password-file (its first line is the password).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/rfc3339.h"
#include "base/semver.h"
#include "tools/hearth/minisign_signer.h"
#include "tools/hearth/package_archive.h"
#include "tools/hearth/release_manifest.h"
#include "updater/base64.h"

namespace fs = std::filesystem;
using namespace mv;

namespace {

// Parsed command line: values holds each --name option under its name without the dashes, legacy
// is the only flag that takes no value, and positional collects every other argument in order.
struct Options {
  std::map<std::string, std::string> values;
  bool legacy = false;
  std::vector<std::string> positional;

  // Returns a copy of the value, or nullopt when the option was not given.
  std::optional<std::string> get(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Prints the problem and the usage text to standard error and returns exit status 2, which every
// failing command returns.
int usage(const std::string& problem) {
  std::cerr << "hearth: " << problem << "\n"
            << "usage: hearth sign --secret-key KEY [--legacy] [--trusted-comment TEXT] [--password-file F] FILE\n"
            << "       hearth bundle --app-dir DIR --out PACKAGE.tar.gz --secret-key KEY --version V --url URL\n"
            << "                     [--notes TEXT] [--pub-date DATE] [--platform KEY] [--legacy]\n"
            << "                     [--password-file F] [--manifest FILE]\n"
            << "       hearth pubkey --secret-key KEY [--password-file F]\n";
  return 2;
}

// Reads in binary mode so the bytes are signed and decoded unchanged; the result is nullopt only
// when the file cannot be opened.
std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file; success is the stream state after the write.
bool writeWholeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

Result<hearth::SecretKey> loadKey(const Options& o) {
  const auto keyPath = o.get("secret-key");
  if (!keyPath) return fail("--secret-key is required");
  const auto text = readWholeFile(*keyPath);
  if (!text) return fail("cannot read " + *keyPath);
  std::optional<std::string> password;
  if (const auto pwFile = o.get("password-file")) {
    const auto pw = readWholeFile(*pwFile);
    if (!pw) return fail("cannot read " + *pwFile);
    // Only the first line counts: with no newline, find gives npos and substr keeps the whole
    // file.
    password = pw->substr(0, pw->find('\n'));
  }
  return hearth::readSecretKey(*text, password);
}

Result<std::string> signFile(const hearth::SecretKey& key, const fs::path& file, const Options& o) {
  const auto data = readWholeFile(file);
  if (!data) return fail("cannot read " + file.string());
  // The default comment names the file by its last path component only, not by the path that was
  // given.
  const std::string comment = o.get("trusted-comment").value_or(
      hearth::defaultTrustedComment(file.filename().string(), o.legacy));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
  const std::string sig = hearth::signatureFileText(key, bytes, o.legacy, comment);
  if (!writeWholeFile(file.string() + ".sig", sig)) return fail("cannot write " + file.string() + ".sig");
  // The signature file text is also returned, so bundle can put it into the manifest.
  return sig;
}

int commandSign(const Options& o) {
  if (o.positional.size() != 1) return usage("sign takes exactly one file");
  auto key = loadKey(o);
  if (!key) return usage(key.error());
  auto sig = signFile(*key, o.positional[0], o);
  if (!sig) return usage(sig.error());
  return 0;
}

int commandBundle(const Options& o) {
  const auto appDir = o.get("app-dir");
  const auto out = o.get("out");
  const auto version = o.get("version");
  const auto url = o.get("url");
  if (!appDir || !out || !version || !url) return usage("bundle needs --app-dir, --out, --version and --url");
  std::string_view stripped = *version;
  while (stripped.starts_with('v')) stripped.remove_prefix(1);
  // Leading "v"s are stripped only for this check, so "v1.2.3" parses as 1.2.3; the manifest keeps
  // the version as it was given.
  if (auto v = SemVer::parse(stripped); !v) return usage("--version: " + v.error());
  if (const auto date = o.get("pub-date")) {
    if (auto d = rfc3339::parse(*date); !d) return usage("--pub-date: " + d.error());
  }
  // All arguments are checked before the key is loaded and before anything is written, so bad
  // input leaves no files behind.
  auto key = loadKey(o);
  if (!key) return usage(key.error());
  if (auto written = hearth::writePackage(*appDir, *out); !written) return usage(written.error());
  // Signing comes after the write, so the signature covers the package bytes as they are on disk.
  auto sig = signFile(*key, *out, o);
  if (!sig) return usage(sig.error());

  // The signature field is the base64 of the whole signature file text, not of the raw signature.
  hearth::ReleaseInfo info{*version, o.get("notes"), o.get("pub-date"), *url, updater::base64Encode(*sig),
                           o.get("platform")};
  // The default manifest path drops two extensions and adds .json: "out/app.tar.gz" becomes
  // "out/app.tar", then "out/app.json".
  const std::string manifestPath = o.get("manifest").value_or(
      fs::path(*out).replace_extension("").replace_extension(".json").string());
  if (!writeWholeFile(manifestPath, hearth::releaseManifest(info).dump(2) + "\n"))
    return usage("cannot write " + manifestPath);
  // Prints the three written paths, one per line.
  std::cout << *out << "\n" << *out << ".sig\n" << manifestPath << "\n";
  return 0;
}

int commandPubkey(const Options& o) {
  auto key = loadKey(o);
  if (!key) return usage(key.error());
  std::cout << hearth::publicKeyFileText(*key);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no command");
  const std::string command = argv[1];
  Options o;
  // Options may appear anywhere after the command. A repeated option keeps its last value, and
  // options that a command does not read are ignored.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--legacy") {
      o.legacy = true;
    } else if (arg.starts_with("--")) {
      // An option in last place with no value after it is an error rather than being dropped.
      if (i + 1 >= argc) return usage(arg + " needs a value");
      o.values[arg.substr(2)] = argv[++i];
    } else {
      o.positional.push_back(arg);
    }
  }
  if (command == "sign") return commandSign(o);
  if (command == "bundle") return commandBundle(o);
  if (command == "pubkey") return commandPubkey(o);
  return usage("unknown command " + command);
}
