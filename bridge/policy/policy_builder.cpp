/*
 * Compiles permission manifests and capabilities into the grant and denial tables of an
 * AccessPolicy. Manifests are first moved into the policy, keyed by name. A Resolver per
 * capability then expands its references through default and named sets, across manifests, into
 * concrete permissions, each listed once. Every allowed or denied command of those permissions
 * gets a copy of the capability's grant entries, one per origin. The first unknown permission, set
 * cycle, bad glob or bad URL pattern stops the build.
 */
#include "bridge/policy/policy_builder.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "bridge/policy/shipped_manifests.h"

namespace mv {
namespace {

using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

struct ResolvedPermission {
  const PermissionManifest* manifest;
  const Permission* permission;
};

class Resolver {
 public:
  explicit Resolver(const ManifestMap& manifests) : manifests_(manifests) {}

  // "manifest:permission", where the permission may be a set ("default" or a named one).
  Status resolve(const std::string& reference) {
    // rfind splits on the last colon, so "core:path:default" looks up manifest "core:path" and
    // permission "default", and "updater:allow-check" gives "updater" and "allow-check".
    const auto colon = reference.rfind(':');
    if (colon == std::string::npos) return fail("Permission " + reference + " not found");
    const auto manifest = manifests_.find(std::string_view(reference).substr(0, colon));
    if (manifest == manifests_.end()) return fail("Permission " + reference + " not found");
    return resolveIn(manifest->second, reference.substr(colon + 1), reference);
  }

  std::vector<ResolvedPermission> take() { return std::move(resolved_); }

 private:
  Status resolveIn(const PermissionManifest& manifest, const std::string& name, const std::string& reference) {
    const std::string key = manifest.name + ":" + name;
    // The key stays on the stack while its set expands, so a set that reaches itself, directly or
    // through another manifest, fails instead of recursing forever.
    if (expanding_.contains(key)) return fail("Permission set " + key + " refers to itself");
    const std::vector<std::string>* members = nullptr;
    // A named set wins over a plain permission of the same name, and an empty default set resolves
    // to nothing without error.
    if (name == "default") {
      members = &manifest.defaultSet;
    } else if (auto set = std::find_if(manifest.sets.begin(), manifest.sets.end(),
                                       [&](const PermissionSet& s) { return s.name == name; });
               set != manifest.sets.end()) {
      members = &set->permissions;
    }
    if (members) {
      expanding_.insert(key);
      // A plain member missing from the manifest is reported under the set's key, e.g. "Permission
      // core:window:default not found".
      for (const auto& member : *members) {
        // Plain names stay within the manifest; qualified ones may point anywhere.
        auto status = member.find(':') == std::string::npos ? resolveIn(manifest, member, key) : resolve(member);
        if (!status) return status;
      }
      // The key leaves the stack after all members succeed, so two sibling sets may both name a
      // third set without a false cycle.
      expanding_.erase(key);
      return {};
    }
    auto permission = std::find_if(manifest.permissions.begin(), manifest.permissions.end(),
                                   [&](const Permission& p) { return p.name == name; });
    if (permission == manifest.permissions.end()) return fail("Permission " + reference + " not found");
    // seen_ keeps each permission once per resolver, even when two sets reach it.
    if (seen_.insert(key).second) resolved_.push_back({&manifest, &*permission});
    return {};
  }

  const ManifestMap& manifests_;
  std::set<std::string> expanding_;
  std::set<std::string> seen_;
  std::vector<ResolvedPermission> resolved_;
};

Result<std::vector<GlobPattern>> compileGlobs(const std::vector<std::string>& patterns) {
  std::vector<GlobPattern> out;
  for (const auto& p : patterns) {
    auto compiled = GlobPattern::compile(p);
    if (!compiled) return fail(std::move(compiled).error());
    out.push_back(std::move(*compiled));
  }
  return out;
}

// One entry per origin the capability is for: each remote URL pattern, or else local pages.
Result<std::vector<GrantEntry>> entriesFor(const Capability& capability) {
  auto windows = compileGlobs(capability.windows);
  if (!windows) return fail(std::move(windows).error());
  auto webviews = compileGlobs(capability.webviews);
  if (!webviews) return fail(std::move(webviews).error());
  // The compiled globs are copied into every entry.
  std::vector<GrantEntry> entries;
  for (const auto& url : capability.remoteUrls) {
    auto pattern = UrlPattern::compile(std::string_view(url));
    if (!pattern) return fail("Invalid remote URL pattern " + url + ": " + std::move(pattern).error());
    entries.push_back({GrantEntry::Remote{std::move(*pattern)}, *windows, *webviews, std::nullopt});
  }
  // With no remote URLs and local false, no entry is made. The capability's commands still get a
  // table slot, but nothing is added to it.
  if (capability.remoteUrls.empty() && capability.local)
    entries.push_back({GrantEntry::Local{}, *windows, *webviews, std::nullopt});
  return entries;
}

// For example, manifest "core:window" with command "set_title" gives "plugin:window|set_title".
std::string fullCommandName(const PermissionManifest& manifest, const std::string& command) {
  return "plugin:" + commandGroupOf(manifest.name) + "|" + command;
}

}  // namespace

Result<AccessPolicy> buildAccessPolicy(std::vector<PermissionManifest> manifests,
                                       const std::vector<Capability>& capabilities) {
  AccessPolicy policy;
  for (auto& m : manifests) {
    // The name is copied first so the map key does not depend on m once it is moved.
    if (policy.manifests.contains(m.name)) return fail("Permission manifest " + m.name + " is defined twice");
    std::string name = m.name;
    policy.manifests.emplace(std::move(name), std::move(m));
  }
  for (const auto& capability : capabilities) {
    // A fresh resolver per capability, so deduplication and cycle tracking never span
    // capabilities. It points into policy.manifests, whose map nodes do not move.
    Resolver resolver(policy.manifests);
    for (const auto& reference : capability.permissions)
      if (auto status = resolver.resolve(reference); !status) return fail(std::move(status).error());
    auto entries = entriesFor(capability);
    if (!entries) return fail("Capability " + capability.identifier + ": " + std::move(entries).error());

    // Each command once per capability, even when several of its permissions name it.
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const auto& [manifest, permission] : resolver.take()) {
      for (const auto& c : permission->allowedCommands) allowed.insert(fullCommandName(*manifest, c));
      for (const auto& c : permission->deniedCommands) denied.insert(fullCommandName(*manifest, c));
    }
    // Entries are appended, so a command granted by two capabilities carries the entries of both.
    for (const auto& command : allowed) {
      auto& list = policy.grants[command];
      list.insert(list.end(), entries->begin(), entries->end());
    }
    // A capability naming both allow- and deny- for a command lands in both tables.
    for (const auto& command : denied) {
      auto& list = policy.denials[command];
      list.insert(list.end(), entries->begin(), entries->end());
    }
  }
  return policy;
}

Result<AccessPolicy> buildShippedAccessPolicy() {
  return buildAccessPolicy(shippedPermissionManifests(), {shippedCapability()});
}

}  // namespace mv
