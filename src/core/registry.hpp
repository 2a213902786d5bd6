#pragma once
// One shared object per type, registered at start-up and never dropped; and
// the settings an application's tools read.
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace vx {

std::string type_display_name(const std::type_info& t);

class StateRegistry {
 public:
  // False (and nothing stored) when an object of that type is already there.
  template <class T>
  bool try_manage(std::shared_ptr<T> obj) {
    std::lock_guard lk(mu_);
    return objects_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(obj)))
        .second;
  }
  // Fatal on a second object of the same type.
  template <class T>
  void manage(std::shared_ptr<T> obj) {
    if (!try_manage(std::move(obj))) fatal_duplicate(typeid(T));
  }
  template <class T>
  std::shared_ptr<T> find() const {
    std::lock_guard lk(mu_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  [[noreturn]] static void fatal_duplicate(const std::type_info& t);

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

// One value per type, each tool's own settings type (limits, clocks,
// factories, endpoints): what the tool reads of its application instead of
// a global, so a test changes it for its own application only. A type never
// set reads as its default. Readers get a copy: work that outlives a call
// takes it when it starts.
class SettingsRegistry {
 public:
  template <class T>
  T get() const {
    std::shared_ptr<const void> v;
    {
      std::lock_guard lk(mu_);
      auto it = values_.find(std::type_index(typeid(T)));
      if (it != values_.end()) v = it->second;
    }
    return v ? *static_cast<const T*>(v.get()) : T{};
  }
  template <class T>
  void set(T value) {
    auto v = std::make_shared<const T>(std::move(value));
    std::lock_guard lk(mu_);
    values_[std::type_index(typeid(T))] = std::move(v);
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<const void>> values_;
};

}  // namespace vx
