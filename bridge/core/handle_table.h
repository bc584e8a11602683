#pragma once
// Native objects kept for the page between calls under random 32-bit ids (the page's "rid").

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"

namespace mv::bridge {

using HandleId = std::uint32_t;

// An object the page may hold. close() releases what the object holds when the page closes it.
class Resource {
 public:
  virtual ~Resource() = default;
  virtual std::string_view typeName() const = 0;
  virtual void close() {}
};

// "The resource id {} is invalid."
std::string invalidResourceText(HandleId id);

// Threads: any. mutex_ is held only while an entry is looked up, stored or removed, never while an
// object is used or closed.
class HandleTable {
 public:
  // A fresh id from the OS random source, drawn again while taken. Aborts when the source fails.
  HandleId add(std::shared_ptr<Resource> object);
  std::shared_ptr<Resource> find(HandleId id) const;
  // Typed lookup: an id held by another type is reported like an unknown id.
  template <class T>
  Result<std::shared_ptr<T>> get(HandleId id) const {
    auto object = std::dynamic_pointer_cast<T>(find(id));
    if (!object) return fail(invalidResourceText(id));
    return object;
  }
  // Removes the entry and calls its close operation.
  Status close(HandleId id);
  // Removes the entry without closing it.
  std::shared_ptr<Resource> take(HandleId id);
  bool contains(HandleId id) const;
  std::size_t size() const;
  // Releases every object without calling close (process exit).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<HandleId, std::shared_ptr<Resource>> objects_;
};

}  // namespace mv::bridge
