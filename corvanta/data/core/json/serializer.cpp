#include "corvanta/data/core/json/serializer.h"

namespace corvanta::json {

const SerialDescriptor& StringSerializer::descriptor() const {
  static const SerialDescriptor instance("String", SerialKind::STRING);
  return instance;
}
const SerialDescriptor& BooleanSerializer::descriptor() const {
  static const SerialDescriptor instance("Boolean", SerialKind::BOOLEAN);
  return instance;
}
const SerialDescriptor& IntSerializer::descriptor() const {
  static const SerialDescriptor instance("Int", SerialKind::INT);
  return instance;
}
const SerialDescriptor& DoubleSerializer::descriptor() const {
  static const SerialDescriptor instance("Double", SerialKind::DOUBLE);
  return instance;
}

const Serializer<std::string>& DefaultSerializer<std::string>::get() {
  static const StringSerializer instance;
  return instance;
}
const Serializer<bool>& DefaultSerializer<bool>::get() {
  static const BooleanSerializer instance;
  return instance;
}
const Serializer<std::int32_t>& DefaultSerializer<std::int32_t>::get() {
  static const IntSerializer instance;
  return instance;
}
const Serializer<double>& DefaultSerializer<double>::get() {
  static const DoubleSerializer instance;
  return instance;
}

}  // namespace corvanta::json
