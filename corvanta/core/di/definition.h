#pragma once
// What the container knows of one object: the one type it is found under, an optional
// qualifier, and how to build it. Every definition is a singleton of the container's root
// scope (the only scope there is).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace corvanta {

class Scope;

// A qualifier tells apart definitions of one type; a definition may have none.
using Qualifier = std::optional<std::string>;

enum class DefinitionKind { Singleton };

// Readable name of a type for error texts ("corvanta::UserDao").
std::string typeNameOf(std::type_index type);

class Definition {
 public:
  // Receives the root scope, makes its own look-ups through it and answers the new object.
  using Create = std::function<std::shared_ptr<void>(Scope&)>;

  Definition(std::type_index providedType, Qualifier qualifier, Create create)
      : providedType_(providedType), qualifier_(std::move(qualifier)), create_(std::move(create)) {}

  std::type_index providedType() const noexcept { return providedType_; }
  const Qualifier& qualifier() const noexcept { return qualifier_; }
  DefinitionKind kind() const noexcept { return DefinitionKind::Singleton; }

  std::shared_ptr<void> create(Scope& scope) const { return create_(scope); }

  // "[Singleton: 'corvanta::Dispatcher', qualifier: 'io']"
  std::string toString() const;

 private:
  std::type_index providedType_;
  Qualifier qualifier_;
  Create create_;
};

}  // namespace corvanta
