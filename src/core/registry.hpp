#pragma once
// One shared object per type, registered at start-up and never dropped.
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

}  // namespace vx
