/*
 * Defines the descriptors of the four built-in serializers and the shared default serializer
 * objects for string, bool, 32-bit int and double. Each is a function-local static, built on the
 * first call with C++'s thread-safe static initialization and wrapped in NoDestroy. The caller
 * gets back a reference that stays valid for the rest of the process.
 */
#include "corvanta/data/core/json/serializer.h"

#include "corvanta/core/no_destroy.h"

namespace corvanta::json {

// The serializers and their descriptors are never destroyed: a pool thread may still be decoding
// an answer while the process exits.
const SerialDescriptor& StringSerializer::descriptor() const {
  static const NoDestroy<SerialDescriptor> instance("String", SerialKind::STRING);
  return *instance;
}
const SerialDescriptor& BooleanSerializer::descriptor() const {
  static const NoDestroy<SerialDescriptor> instance("Boolean", SerialKind::BOOLEAN);
  return *instance;
}
const SerialDescriptor& IntSerializer::descriptor() const {
  static const NoDestroy<SerialDescriptor> instance("Int", SerialKind::INT);
  return *instance;
}
const SerialDescriptor& DoubleSerializer::descriptor() const {
  static const NoDestroy<SerialDescriptor> instance("Double", SerialKind::DOUBLE);
  return *instance;
}

// Nullable serializers keep a reference to these objects, which is valid only because they are
// never destroyed.
const Serializer<std::string>& DefaultSerializer<std::string>::get() {
  static const NoDestroy<StringSerializer> instance;
  return *instance;
}
const Serializer<bool>& DefaultSerializer<bool>::get() {
  static const NoDestroy<BooleanSerializer> instance;
  return *instance;
}
const Serializer<std::int32_t>& DefaultSerializer<std::int32_t>::get() {
  static const NoDestroy<IntSerializer> instance;
  return *instance;
}
const Serializer<double>& DefaultSerializer<double>::get() {
  static const NoDestroy<DoubleSerializer> instance;
  return *instance;
}

}  // namespace corvanta::json
