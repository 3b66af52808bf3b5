#pragma once
// An ordered list of definitions. Declaring a module makes its definitions and their empty
// holders; nothing is built until a look-up asks.
//
//   auto m = std::make_shared<Module>();
//   m->single<UserDao>(
//       [](Scope& s) { return std::make_shared<UserDaoImpl>(s.get<CorvantaDatabase>()); });
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "corvanta/core/di/definition.h"
#include "corvanta/core/di/singleton_holder.h"

namespace corvanta {

class Module {
 public:
  // createdAtStart: build every definition of the module when it is loaded into a container.
  explicit Module(bool createdAtStart = false) : createdAtStart_(createdAtStart) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // A singleton found under T only (never under the type that the function builds).
  template <class T, class F>
    requires std::convertible_to<std::invoke_result_t<F&, Scope&>, std::shared_ptr<T>>
  Module& single(F create) {
    return add<T>(Qualifier(), std::move(create));
  }
  template <class T, class F>
    requires std::convertible_to<std::invoke_result_t<F&, Scope&>, std::shared_ptr<T>>
  Module& single(std::string qualifier, F create) {
    return add<T>(Qualifier(std::move(qualifier)), std::move(create));
  }

  // In declaration order.
  const std::vector<std::shared_ptr<SingletonHolder>>& holders() const noexcept { return holders_; }
  bool createdAtStart() const noexcept { return createdAtStart_; }

 private:
  // Only the creation function is made per type; the holder is made by one shared piece of code,
  // which keeps the start's code small (every definition is declared then).
  template <class T, class F>
  Module& add(Qualifier qualifier, F create) {
    return add(std::type_index(typeid(T)), std::move(qualifier),
               [create = std::move(create)](Scope& scope) -> std::shared_ptr<void> {
                 std::shared_ptr<T> object = create(scope);
                 return object;
               });
  }
  Module& add(std::type_index type, Qualifier qualifier, Definition::Create create);

  bool createdAtStart_;
  std::vector<std::shared_ptr<SingletonHolder>> holders_;
};

}  // namespace corvanta
