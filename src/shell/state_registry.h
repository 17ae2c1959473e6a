#pragma once
// The objects that live for the whole process (the current score, the performance control, the
// bubble bookkeeping, the app data folder, ...), one per type. They are all created at start-up
// before any command runs and never replaced, so lookups need no lock; each object guards its
// own data.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korrin::shell {

class StateRegistry {
 public:
  StateRegistry() = default;
  StateRegistry(const StateRegistry&) = delete;
  StateRegistry& operator=(const StateRegistry&) = delete;
  // The objects end in the reverse order of their creation, as the members of a class do: one
  // created later may use an earlier one until its own end (the performance thread, joined when
  // it ends, gives the note keys' repeat back through an object created before it).
  ~StateRegistry() {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) objects_.erase(*it);
  }

  // Creates the one object of type T. A second object of the same type is a programming error.
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    auto [it, inserted] = objects_.try_emplace(typeid(T));
    if (!inserted)
      throw std::logic_error(std::string("state registered twice: ") + typeid(T).name());
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *object;
    it->second = std::move(object);
    order_.emplace_back(typeid(T));
    return ref;
  }

  // The object of type T; asking for one that was never registered is a programming error.
  template <class T>
  T& get() const {
    T* object = find<T>();
    if (object == nullptr)
      throw std::logic_error(std::string("state not registered: ") + typeid(T).name());
    return *object;
  }

  // The object of type T as a shared pointer, for code that keeps objects by shared ownership.
  template <class T>
  std::shared_ptr<T> shared() const {
    auto it = objects_.find(typeid(T));
    if (it == objects_.end())
      throw std::logic_error(std::string("state not registered: ") + typeid(T).name());
    return std::shared_ptr<T>(it->second, static_cast<T*>(it->second.get()));
  }

  template <class T>
  T* find() const {
    auto it = objects_.find(typeid(T));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
  std::vector<std::type_index> order_;
};

}  // namespace korrin::shell
