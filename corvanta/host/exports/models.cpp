// The models family across the boundary: records, enums, companions with their serializers,
// the library's exceptions and the mapper methods. See include/CVSDK/CVSDKModels.h. The mapper
// methods whose receiver is the cached row are the storage family's.
#include <string>
#include <string_view>

#include "CVSDK/CVSDKModels.h"
#include "corvanta/data/core/json/json.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/models_export.h"
#include "corvanta/host/exports/storage_export.h"
#include "corvanta/models/error/bad_response_exception.h"
#include "corvanta/models/error/email_verification_no_sent_exception.h"
#include "corvanta/models/error/missing_exception.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "corvanta/models/mappers/type_mappers.h"
#include "corvanta/models/mappers/user_mappers.h"

// Exceptions take CVSDKException as base and the three enums take CVSDKEnum. CVSDKJsonSerializer
// is internal and listed with the CVSDKSerializer protocol, which is the class SerializerObject
// reports as exported.
CORVANTA_HOST_CLASS(CVSDKAppInfo, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKLocalType, CVSDKEnum)
CORVANTA_HOST_CLASS(CVSDKErrorResponse, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKErrorResponseCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKNoSessionException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKEmailVerificationNoSentException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKServerResponseException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKBadResponseException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKMissingException, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKFields, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKFieldsCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKPostUrl, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKPostUrlCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKUser, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKUserCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKUserResponse, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKUserResponseCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKRemoteType, CVSDKEnum)
CORVANTA_HOST_CLASS(CVSDKRemoteTypeCompanion, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKUserUi, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKPictureData, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKType, CVSDKEnum)
CORVANTA_HOST_PROTOCOL(CVSDKSerializer)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKJsonSerializer, CVSDKBase, &CVSDKSerializer())

CORVANTA_HOST_ERROR_CLASS(corvanta::NoSessionException, CVSDKNoSessionException)
CORVANTA_HOST_ERROR_CLASS(corvanta::EmailVerificationNoSentException, CVSDKEmailVerificationNoSentException)
CORVANTA_HOST_ERROR_CLASS(corvanta::ServerResponseException, CVSDKServerResponseException)
CORVANTA_HOST_ERROR_CLASS(corvanta::BadResponseException, CVSDKBadResponseException)
CORVANTA_HOST_ERROR_CLASS(corvanta::MissingException, CVSDKMissingException)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// ---- serializers -----------------------------------------------------------------------------

// One immortal handle per serializer; reads and writes through the library's configuration.
class SerializerObject : public CVSDKObject {
 public:
  // Every serializer handle is built as CVSDKJsonSerializer and made immortal in its constructor,
  // so no host release can free it. The referenced serializer must outlive the handle.
  explicit SerializerObject(const json::AnySerializer& serializer)
      : CVSDKObject(cls::CVSDKJsonSerializer()), serializer_(serializer) {
    makeImmortal();
  }
  // Callers see the protocol class rather than the internal concrete one.
  static const CVSDKClass& exportedClass() { return cls::CVSDKSerializer(); }

  // Returns a reference into the descriptor, so the text stays valid as long as the referenced
  // serializer does.
  const std::string& serialName() const { return serializer_.descriptor().serialName(); }
  // For a serial name "X", description gives "Serializer(X)".
  std::string description() const override { return "Serializer(" + serialName() + ")"; }

  // The typed subclass implements both encode and decode; the host value is unwrapped inside
  // encode so type errors surface there.
  virtual std::string encode(CVSDKObject* value) const = 0;
  virtual Any decode(std::string_view text) const = 0;

 private:
  // A reference, not a copy: the handle relies on T::serializer() returning an object that lives
  // at least as long as itself.
  const json::AnySerializer& serializer_;
};

// One subclass per record or enum type T; both directions go through json::sdkJson(), the
// library's shared configuration.
template <class T>
class TypedSerializerObject final : public SerializerObject {
 public:
  TypedSerializerObject() : SerializerObject(T::serializer()) {}
  std::string encode(CVSDKObject* value) const override {
    // fromHost<T> checks and unwraps the host value first, labelled "value", before any JSON is
    // produced.
    return json::sdkJson().encode(T::serializer(), fromHost<T>(value, "value"));
  }
  // The decoded C++ value is wrapped with toHost, and the caller receives the resulting Any.
  Any decode(std::string_view text) const override { return toHost(json::sdkJson().decode(T::serializer(), text)); }
};

template <class T>
CVSDKObject* serializerHandle() {
  // Allocated once per T and never deleted, so every call for the same T returns the same immortal
  // object.
  static auto* handle = new TypedSerializerObject<T>();
  return handle;
}

// ---- companions --------------------------------------------------------------------------------

CVSDKObject* immortal(const CVSDKClass& cls) {
  // Heap-allocated and made immortal, so companions are never freed.
  auto* object = new CVSDKObject(cls);
  object->makeImmortal();
  return object;
}

// The one companion object of a class, and a check that a receiver is it.
template <const CVSDKClass& (*Cls)()>
CVSDKObject* companion() {
  // One static per class function, so each companion class has exactly one object for the process.
  static CVSDKObject* object = immortal(Cls());
  return object;
}

template <const CVSDKClass& (*Cls)()>
void requireCompanion(CVSDKObject* self) {
  // required rejects a missing receiver first. The check then compares pointers, so only the
  // single companion object for Cls passes and any other object gets a wrong-class error naming
  // Cls.
  if (required(self, "self") != companion<Cls>()) throwWrongClass("self", Cls(), *self);
}

template <const CVSDKClass& (*Cls)(), class T>
CVSDKObject* companionSerializer(const char* member, CVSDKObject* self) {
  // The receiver is checked inside guard, so a wrong receiver takes the guard path instead of
  // escaping the C boundary.
  return guard(member, static_cast<CVSDKObject*>(nullptr), [&] {
    requireCompanion<Cls>(self);
    // Returns the shared immortal serializer for T, the same pointer on every call.
    return serializerHandle<T>();
  });
}

// ---- records -----------------------------------------------------------------------------------

template <class T, class F>
CVSDKObject* makeRecord(const char* member, F&& build) {
  // build runs inside guard, so a conversion failure in any argument is caught there. detach
  // passes an owned reference to the caller, unlike the lent field getters below.
  return guard(member, static_cast<CVSDKObject*>(nullptr), [&] { return toHost<T>(build()).detach(); });
}

// A text field (NULL when an optional one is absent), lent by the record. The receiver is
// checked before anything touches it.
template <class T, class Get>
const char* textField(const char* member, CVSDKObject* self, Get get) {
  // valueOf checks the receiver before get ever reads the record.
  return guard(member, static_cast<const char*>(nullptr), [&] {
    const T& record = valueOf<T>(self, "self");
    // Wrapping in std::optional lets required and optional text fields share one lend path. The
    // pointer is lent by the record, so it lives only as long as self.
    return lend(*self, std::optional<std::string>(get(record)));
  });
}

// Any other field: its handle, lent by the record (enum entries are immortal).
template <class T, class Get>
CVSDKObject* objectField(const char* member, CVSDKObject* self, Get get) {
  // The field value is converted into a fresh host object, and lendObject ties that object to self
  // instead of returning ownership. For enum fields the result is the immortal entry.
  return guard(member, static_cast<CVSDKObject*>(nullptr), [&] {
    Any field = toHost(get(valueOf<T>(self, "self")));
    return self->lendObject(field.detach());
  });
}

template <class T, class R, class Get>
R plainField(const char* member, CVSDKObject* self, R fallback, Get get) {
  // The fallback is what guard is given; callers pass false for flags and 0 for codes.
  return guard(member, fallback, [&] { return get(valueOf<T>(self, "self")); });
}

// ---- enums ---------------------------------------------------------------------------------------

template <class E>
CVSDKObject* entryOf(E value) {
  // Entries come from the per-type EnumTable singleton, so the same value always gives the same
  // pointer.
  return EnumTable<E>::instance().entry(value);
}

// A mapper method on an entry: the target entry, owned (entries are immortal).
template <class E, class F>
CVSDKObject* mapEntry(const char* member, CVSDKObject* self, F map) {
  // The receiver is turned back into the C++ enum, mapped, then looked up as an entry. Any::retain
  // plus detach hands out one owned reference, which keeps the owned convention of mapper methods
  // even though entries are immortal.
  return guard(member, static_cast<CVSDKObject*>(nullptr),
               [&] { return Any::retain(entryOf(map(fromHost<E>(self, "self")))).detach(); });
}

template <class E>
CVSDKObject* enumValues(const char* member) {
  // The values array is wrapped in Any and detached, so the caller owns it.
  return guard(member, static_cast<CVSDKObject*>(nullptr),
               [&] { return Any(EnumTable<E>::instance().values()).detach(); });
}

template <class E>
CVSDKObject* enumEntries(const char* member) {
  // Returns what entriesList gives directly, without an Any wrapper.
  return guard(member, static_cast<CVSDKObject*>(nullptr), [&] { return EnumTable<E>::instance().entriesList(); });
}

// ---- exceptions ----------------------------------------------------------------------------------

template <class E, class... Args>
CVSDKObject* makeException(const char* member, Args&&... args) {
  // makeError builds the C++ exception from the forwarded arguments, and throwableToHost wraps it
  // as an owned host throwable.
  return guard(member, static_cast<CVSDKObject*>(nullptr),
               [&] { return throwableToHost(makeError<E>(std::forward<Args>(args)...)).detach(); });
}

const ServerResponseException& serverResponse(CVSDKObject* self) {
  // as<ThrowableObject> first requires a throwable receiver of any kind.
  const Throwable& throwable = as<ThrowableObject>(self, "self").throwable();
  const auto* error = dynamic_cast<const ServerResponseException*>(&throwable);
  // Any other throwable, for example a MissingException handle, fails the cast and gets a
  // wrong-class error naming the server-response class.
  if (error == nullptr) throwWrongClass("self", cls::CVSDKServerResponseException(), *self);
  // The reference points into the throwable held by self, so callers must finish with it while
  // self is alive.
  return *error;
}

}  // namespace

extern "C" {

// ---- CVSDKSerializer ---------------------------------------------------------------------------

CVSDK_EXPORT const char* CVSDKSerializer_serialName(CVSDKObject* serializer) {
  // The C string points into the serializer's descriptor, not a copy, and stays valid because the
  // serializer handle is immortal.
  return guard(__func__, static_cast<const char*>(nullptr),
               [&] { return as<SerializerObject>(serializer, "serializer").serialName().c_str(); });
}

CVSDK_EXPORT CVSDKObject* CVSDKSerializer_encodeToStringValue_error(CVSDKObject* serializer, CVSDKObject* value,
                                                                    CVSDKObject** error) {
  // result starts null and is only set when the body reaches the assignment, so a failed encode
  // leaves a null return.
  CVSDKObject* result = nullptr;
  withErrorPointer(error, [&] {
    // The encoded text comes back as a host string object owned by the caller.
    result = toHost(as<SerializerObject>(serializer, "serializer").encode(value)).detach();
  });
  return result;
}

CVSDK_EXPORT CVSDKObject* CVSDKSerializer_decodeFromStringText_error(CVSDKObject* serializer, const char* text,
                                                                     CVSDKObject** error) {
  CVSDKObject* result = nullptr;
  // The receiver is checked before the text, and requiredText checks text before any decoding
  // starts.
  withErrorPointer(error, [&] {
    const auto& typed = as<SerializerObject>(serializer, "serializer");
    result = typed.decode(requiredText(text, "text")).detach();
  });
  return result;
}

// ---- CVSDKLocalType ------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKLocalType_regular(void) { return entryOf(LocalType::REGULAR); }
// Entry getters call EnumTable directly without guard; each returns the table's pointer for that
// value.
CVSDK_EXPORT CVSDKObject* CVSDKLocalType_premium(void) { return entryOf(LocalType::PREMIUM); }
// values and entries both go through guard with this export's name.
CVSDK_EXPORT CVSDKObject* CVSDKLocalType_values(void) { return enumValues<LocalType>(__func__); }
CVSDK_EXPORT CVSDKObject* CVSDKLocalType_entries(void) { return enumEntries<LocalType>(__func__); }
CVSDK_EXPORT CVSDKObject* CVSDKLocalType_toRemoteType(CVSDKObject* self) {
  // The mapping target is a RemoteType entry; the caller owns one reference to it.
  return mapEntry<LocalType>(__func__, self, [](LocalType v) { return toRemoteType(v); });
}
CVSDK_EXPORT CVSDKObject* CVSDKLocalType_toType(CVSDKObject* self) {
  return mapEntry<LocalType>(__func__, self, [](LocalType v) { return toType(v); });
}

// ---- CVSDKRemoteType -----------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_regular(void) { return entryOf(RemoteType::REGULAR); }
// RemoteType mirrors LocalType but also has a companion object carrying its serializer.
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_premium(void) { return entryOf(RemoteType::PREMIUM); }
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_values(void) { return enumValues<RemoteType>(__func__); }
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_entries(void) { return enumEntries<RemoteType>(__func__); }
// This export, CVSDKRemoteTypeCompanion_shared and CVSDKRemoteTypeCompanion_companion all return
// the same object.
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_companion(void) { return companion<cls::CVSDKRemoteTypeCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_toLocalType(CVSDKObject* self) {
  return mapEntry<RemoteType>(__func__, self, [](RemoteType v) { return toLocalType(v); });
}
CVSDK_EXPORT CVSDKObject* CVSDKRemoteType_toType(CVSDKObject* self) {
  return mapEntry<RemoteType>(__func__, self, [](RemoteType v) { return toType(v); });
}
CVSDK_EXPORT CVSDKObject* CVSDKRemoteTypeCompanion_shared(void) {
  return companion<cls::CVSDKRemoteTypeCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKRemoteTypeCompanion_companion(void) {
  return companion<cls::CVSDKRemoteTypeCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKRemoteTypeCompanion_serializer(CVSDKObject* self) {
  // The receiver must be the RemoteType companion itself; any other object gets a wrong-class
  // error.
  return companionSerializer<cls::CVSDKRemoteTypeCompanion, RemoteType>(__func__, self);
}
CVSDK_EXPORT CVSDKObject* CVSDKRemoteTypeCompanion_serializerTypeParamsSerializers(CVSDKObject* self,
                                                                                    CVSDKObject* typeParamsSerializers) {
  (void)typeParamsSerializers;  // the type has no type arguments
  // Returns the same handle as CVSDKRemoteTypeCompanion_serializer.
  return companionSerializer<cls::CVSDKRemoteTypeCompanion, RemoteType>(__func__, self);
}

// ---- CVSDKType ------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKType_regular(void) { return entryOf(Type::Regular); }
// Type's entries are spelt Regular and Premium, unlike the upper-case ones of the other two enums.
CVSDK_EXPORT CVSDKObject* CVSDKType_premium(void) { return entryOf(Type::Premium); }
CVSDK_EXPORT CVSDKObject* CVSDKType_values(void) { return enumValues<Type>(__func__); }
CVSDK_EXPORT CVSDKObject* CVSDKType_entries(void) { return enumEntries<Type>(__func__); }
CVSDK_EXPORT CVSDKObject* CVSDKType_toLocalType(CVSDKObject* self) {
  // Type maps to both other enums; each result is an owned reference to an immortal entry.
  return mapEntry<Type>(__func__, self, [](Type v) { return toLocalType(v); });
}
CVSDK_EXPORT CVSDKObject* CVSDKType_toRemoteType(CVSDKObject* self) {
  return mapEntry<Type>(__func__, self, [](Type v) { return toRemoteType(v); });
}

// ---- CVSDKAppInfo ----------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKAppInfo_initWithIsFirstTime_token_localType(bool isFirstTime, const char* token,
                                                                           CVSDKObject* localType) {
  // token goes through optionalTextFromHost, so NULL gives an absent token. localType is required
  // and converted with fromHost.
  return makeRecord<AppInfo>(__func__, [&] {
    return AppInfo(isFirstTime, optionalTextFromHost(token), fromHost<LocalType>(localType, "localType"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKAppInfo_doCopyIsFirstTime_token_localType(CVSDKObject* self, bool isFirstTime,
                                                                         const char* token, CVSDKObject* localType) {
  return makeRecord<AppInfo>(__func__, [&] {
    // copy receives every field, so the host supplies each value again rather than only the
    // changed ones.
    return valueOf<AppInfo>(self, "self").copy(isFirstTime, optionalTextFromHost(token),
                                               fromHost<LocalType>(localType, "localType"));
  });
}
CVSDK_EXPORT bool CVSDKAppInfo_isFirstTime(CVSDKObject* self) {
  // A bad receiver yields the false fallback.
  return plainField<AppInfo>(__func__, self, false, [](const AppInfo& r) { return r.isFirstTime(); });
}
CVSDK_EXPORT const char* CVSDKAppInfo_token(CVSDKObject* self) {
  // An absent token comes back as NULL, per textField.
  return textField<AppInfo>(__func__, self, [](const AppInfo& r) { return r.token(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKAppInfo_localType(CVSDKObject* self) {
  // The LocalType entry is lent by the record.
  return objectField<AppInfo>(__func__, self, [](const AppInfo& r) { return r.localType(); });
}

// ---- CVSDKErrorResponse ----------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKErrorResponse_initWithCode_message(int32_t code, const char* message) {
  // message is required text; code passes straight through as int32_t.
  return makeRecord<ErrorResponse>(__func__, [&] { return ErrorResponse(code, textFromHost(message, "message")); });
}
CVSDK_EXPORT CVSDKObject* CVSDKErrorResponse_doCopyCode_message(CVSDKObject* self, int32_t code, const char* message) {
  return makeRecord<ErrorResponse>(
      __func__, [&] { return valueOf<ErrorResponse>(self, "self").copy(code, textFromHost(message, "message")); });
}
CVSDK_EXPORT int32_t CVSDKErrorResponse_code(CVSDKObject* self) {
  // The fallback is 0, which cannot be told apart from a real code of 0.
  return plainField<ErrorResponse>(__func__, self, 0, [](const ErrorResponse& r) { return r.code(); });
}
CVSDK_EXPORT const char* CVSDKErrorResponse_message(CVSDKObject* self) {
  return textField<ErrorResponse>(__func__, self, [](const ErrorResponse& r) { return r.message(); });
}
// All three companion accessors for ErrorResponse return the single companion object.
CVSDK_EXPORT CVSDKObject* CVSDKErrorResponse_companion(void) {
  return companion<cls::CVSDKErrorResponseCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKErrorResponseCompanion_shared(void) {
  return companion<cls::CVSDKErrorResponseCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKErrorResponseCompanion_companion(void) {
  return companion<cls::CVSDKErrorResponseCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKErrorResponseCompanion_serializer(CVSDKObject* self) {
  // Returns the ErrorResponse serializer only when self is that companion.
  return companionSerializer<cls::CVSDKErrorResponseCompanion, ErrorResponse>(__func__, self);
}

// ---- CVSDKFields -------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKFields_initWithAwsAccessKeyId_key_policy_signature(const char* awsAccessKeyId,
                                                                                  const char* key,
                                                                                  const char* policy,
                                                                                  const char* signature) {
  // All four Fields texts are required and are checked in argument order.
  return makeRecord<Fields>(__func__, [&] {
    return Fields(textFromHost(awsAccessKeyId, "awsAccessKeyId"), textFromHost(key, "key"),
                  textFromHost(policy, "policy"), textFromHost(signature, "signature"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKFields_doCopyAwsAccessKeyId_key_policy_signature(CVSDKObject* self,
                                                                                const char* awsAccessKeyId,
                                                                                const char* key, const char* policy,
                                                                                const char* signature) {
  return makeRecord<Fields>(__func__, [&] {
    return valueOf<Fields>(self, "self").copy(textFromHost(awsAccessKeyId, "awsAccessKeyId"), textFromHost(key, "key"),
                                              textFromHost(policy, "policy"), textFromHost(signature, "signature"));
  });
}
CVSDK_EXPORT const char* CVSDKFields_awsAccessKeyId(CVSDKObject* self) {
  return textField<Fields>(__func__, self, [](const Fields& r) { return r.awsAccessKeyId(); });
}
CVSDK_EXPORT const char* CVSDKFields_key(CVSDKObject* self) {
  // Each Fields getter lends its text from the record.
  return textField<Fields>(__func__, self, [](const Fields& r) { return r.key(); });
}
CVSDK_EXPORT const char* CVSDKFields_policy(CVSDKObject* self) {
  return textField<Fields>(__func__, self, [](const Fields& r) { return r.policy(); });
}
CVSDK_EXPORT const char* CVSDKFields_signature(CVSDKObject* self) {
  return textField<Fields>(__func__, self, [](const Fields& r) { return r.signature(); });
}
// This export and the two below share one companion object.
CVSDK_EXPORT CVSDKObject* CVSDKFields_companion(void) { return companion<cls::CVSDKFieldsCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKFieldsCompanion_shared(void) { return companion<cls::CVSDKFieldsCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKFieldsCompanion_companion(void) { return companion<cls::CVSDKFieldsCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKFieldsCompanion_serializer(CVSDKObject* self) {
  return companionSerializer<cls::CVSDKFieldsCompanion, Fields>(__func__, self);
}

// ---- CVSDKPostUrl -------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKPostUrl_initWithFields_url(CVSDKObject* fields, const char* url) {
  // fields is converted into a Fields value held inside the new PostUrl.
  return makeRecord<PostUrl>(__func__,
                             [&] { return PostUrl(fromHost<Fields>(fields, "fields"), textFromHost(url, "url")); });
}
CVSDK_EXPORT CVSDKObject* CVSDKPostUrl_doCopyFields_url(CVSDKObject* self, CVSDKObject* fields, const char* url) {
  return makeRecord<PostUrl>(__func__, [&] {
    return valueOf<PostUrl>(self, "self").copy(fromHost<Fields>(fields, "fields"), textFromHost(url, "url"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKPostUrl_fields(CVSDKObject* self) {
  // The nested Fields comes back as a new host object lent by the PostUrl record.
  return objectField<PostUrl>(__func__, self, [](const PostUrl& r) { return r.fields(); });
}
CVSDK_EXPORT const char* CVSDKPostUrl_url(CVSDKObject* self) {
  return textField<PostUrl>(__func__, self, [](const PostUrl& r) { return r.url(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKPostUrl_companion(void) { return companion<cls::CVSDKPostUrlCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKPostUrlCompanion_shared(void) { return companion<cls::CVSDKPostUrlCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKPostUrlCompanion_companion(void) { return companion<cls::CVSDKPostUrlCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKPostUrlCompanion_serializer(CVSDKObject* self) {
  // The PostUrl serializer handle, returned only to the PostUrl companion.
  return companionSerializer<cls::CVSDKPostUrlCompanion, PostUrl>(__func__, self);
}

// ---- CVSDKUser ------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
    const char* email, bool enableNotifications, CVSDKObject* id, const char* name, const char* profilePicture,
    const char* pushId, CVSDKObject* userType) {
  // email, name and profilePicture are required. pushId may be NULL. id and userType are read as
  // optionals from their handles.
  return makeRecord<User>(__func__, [&] {
    return User(textFromHost(email, "email"), enableNotifications, fromHost<std::optional<std::int32_t>>(id, "id"),
                textFromHost(name, "name"), textFromHost(profilePicture, "profilePicture"),
                optionalTextFromHost(pushId), fromHost<std::optional<RemoteType>>(userType, "userType"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUser_doCopyEmail_enableNotifications_id_name_profilePicture_pushId_userType(
    CVSDKObject* self, const char* email, bool enableNotifications, CVSDKObject* id, const char* name,
    const char* profilePicture, const char* pushId, CVSDKObject* userType) {
  return makeRecord<User>(__func__, [&] {
    // The copy takes the same conversions as the constructor, applied to fresh arguments.
    return valueOf<User>(self, "self").copy(
        textFromHost(email, "email"), enableNotifications, fromHost<std::optional<std::int32_t>>(id, "id"),
        textFromHost(name, "name"), textFromHost(profilePicture, "profilePicture"), optionalTextFromHost(pushId),
        fromHost<std::optional<RemoteType>>(userType, "userType"));
  });
}
CVSDK_EXPORT const char* CVSDKUser_email(CVSDKObject* self) {
  return textField<User>(__func__, self, [](const User& r) { return r.email(); });
}
CVSDK_EXPORT bool CVSDKUser_enableNotifications(CVSDKObject* self) {
  return plainField<User>(__func__, self, false, [](const User& r) { return r.enableNotifications(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUser_id(CVSDKObject* self) {
  // id is optional, so the lent object comes from converting std::optional<std::int32_t>.
  return objectField<User>(__func__, self, [](const User& r) { return r.id(); });
}
CVSDK_EXPORT const char* CVSDKUser_name(CVSDKObject* self) {
  return textField<User>(__func__, self, [](const User& r) { return r.name(); });
}
CVSDK_EXPORT const char* CVSDKUser_profilePicture(CVSDKObject* self) {
  return textField<User>(__func__, self, [](const User& r) { return r.profilePicture(); });
}
CVSDK_EXPORT const char* CVSDKUser_pushId(CVSDKObject* self) {
  // pushId is optional; an absent value comes back as NULL.
  return textField<User>(__func__, self, [](const User& r) { return r.pushId(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUser_userType(CVSDKObject* self) {
  // userType is an optional RemoteType, converted then lent by the record.
  return objectField<User>(__func__, self, [](const User& r) { return r.userType(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUser_companion(void) { return companion<cls::CVSDKUserCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKUserCompanion_shared(void) { return companion<cls::CVSDKUserCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKUserCompanion_companion(void) { return companion<cls::CVSDKUserCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKUserCompanion_serializer(CVSDKObject* self) {
  // Returns the User serializer only for the User companion.
  return companionSerializer<cls::CVSDKUserCompanion, User>(__func__, self);
}

// ---- CVSDKUserResponse -------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_initWithPostUrl_readUrl_user(CVSDKObject* postUrl, const char* readUrl,
                                                                         CVSDKObject* user) {
  return makeRecord<UserResponse>(__func__, [&] {
    // postUrl and user are required records converted by value; readUrl is required text.
    return UserResponse(fromHost<PostUrl>(postUrl, "postUrl"), textFromHost(readUrl, "readUrl"),
                        fromHost<User>(user, "user"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_doCopyPostUrl_readUrl_user(CVSDKObject* self, CVSDKObject* postUrl,
                                                                       const char* readUrl, CVSDKObject* user) {
  return makeRecord<UserResponse>(__func__, [&] {
    return valueOf<UserResponse>(self, "self").copy(fromHost<PostUrl>(postUrl, "postUrl"),
                                                    textFromHost(readUrl, "readUrl"), fromHost<User>(user, "user"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_postUrl(CVSDKObject* self) {
  // postUrl and user come back as objects lent by the response.
  return objectField<UserResponse>(__func__, self, [](const UserResponse& r) { return r.postUrl(); });
}
CVSDK_EXPORT const char* CVSDKUserResponse_readUrl(CVSDKObject* self) {
  return textField<UserResponse>(__func__, self, [](const UserResponse& r) { return r.readUrl(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_user(CVSDKObject* self) {
  return objectField<UserResponse>(__func__, self, [](const UserResponse& r) { return r.user(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_companion(void) { return companion<cls::CVSDKUserResponseCompanion>(); }
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_toProfile(CVSDKObject* self) {
  // The mapper's Profile is returned owned, through makeRecord.
  return makeRecord<Profile>(__func__, [&] { return toProfile(valueOf<UserResponse>(self, "self")); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponse_toUserUiIsEmailVerified(CVSDKObject* self, bool isEmailVerified) {
  // isEmailVerified comes from the caller because the response itself does not carry it.
  return makeRecord<UserUi>(__func__, [&] { return toUserUi(valueOf<UserResponse>(self, "self"), isEmailVerified); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponseCompanion_shared(void) {
  return companion<cls::CVSDKUserResponseCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponseCompanion_companion(void) {
  return companion<cls::CVSDKUserResponseCompanion>();
}
CVSDK_EXPORT CVSDKObject* CVSDKUserResponseCompanion_serializer(CVSDKObject* self) {
  // Returns the UserResponse serializer only for its companion.
  return companionSerializer<cls::CVSDKUserResponseCompanion, UserResponse>(__func__, self);
}

// ---- CVSDKPictureData ------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKPictureData_initWithReadUrl_postUrl_key_awsAccessKeyId_policy_signature(
    const char* readUrl, const char* postUrl, const char* key, const char* awsAccessKeyId, const char* policy,
    const char* signature) {
  // All six PictureData texts are required; the first missing one fails the call.
  return makeRecord<PictureData>(__func__, [&] {
    return PictureData(textFromHost(readUrl, "readUrl"), textFromHost(postUrl, "postUrl"), textFromHost(key, "key"),
                       textFromHost(awsAccessKeyId, "awsAccessKeyId"), textFromHost(policy, "policy"),
                       textFromHost(signature, "signature"));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKPictureData_doCopyReadUrl_postUrl_key_awsAccessKeyId_policy_signature(
    CVSDKObject* self, const char* readUrl, const char* postUrl, const char* key, const char* awsAccessKeyId,
    const char* policy, const char* signature) {
  return makeRecord<PictureData>(__func__, [&] {
    return valueOf<PictureData>(self, "self").copy(
        textFromHost(readUrl, "readUrl"), textFromHost(postUrl, "postUrl"), textFromHost(key, "key"),
        textFromHost(awsAccessKeyId, "awsAccessKeyId"), textFromHost(policy, "policy"),
        textFromHost(signature, "signature"));
  });
}
CVSDK_EXPORT const char* CVSDKPictureData_readUrl(CVSDKObject* self) {
  // Each PictureData getter lends its required text from the record.
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.readUrl(); });
}
CVSDK_EXPORT const char* CVSDKPictureData_postUrl(CVSDKObject* self) {
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.postUrl(); });
}
CVSDK_EXPORT const char* CVSDKPictureData_key(CVSDKObject* self) {
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.key(); });
}
CVSDK_EXPORT const char* CVSDKPictureData_awsAccessKeyId(CVSDKObject* self) {
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.awsAccessKeyId(); });
}
CVSDK_EXPORT const char* CVSDKPictureData_policy(CVSDKObject* self) {
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.policy(); });
}
CVSDK_EXPORT const char* CVSDKPictureData_signature(CVSDKObject* self) {
  return textField<PictureData>(__func__, self, [](const PictureData& r) { return r.signature(); });
}

// ---- CVSDKUserUi -------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
    const char* name, const char* email, bool notificationsEnabled, CVSDKObject* pictureData, CVSDKObject* type,
    const char* pushId, bool isEmailVerified) {
  return makeRecord<UserUi>(__func__, [&] {
    // pictureData is optional and type is a required Type entry; pushId may be NULL.
    return UserUi(textFromHost(name, "name"), textFromHost(email, "email"), notificationsEnabled,
                  fromHost<std::optional<PictureData>>(pictureData, "pictureData"), fromHost<Type>(type, "type"),
                  optionalTextFromHost(pushId), isEmailVerified);
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserUi_doCopyName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
    CVSDKObject* self, const char* name, const char* email, bool notificationsEnabled, CVSDKObject* pictureData,
    CVSDKObject* type, const char* pushId, bool isEmailVerified) {
  return makeRecord<UserUi>(__func__, [&] {
    // copy receives every field again, with the same conversions as the constructor.
    return valueOf<UserUi>(self, "self").copy(textFromHost(name, "name"), textFromHost(email, "email"),
                                              notificationsEnabled,
                                              fromHost<std::optional<PictureData>>(pictureData, "pictureData"),
                                              fromHost<Type>(type, "type"), optionalTextFromHost(pushId),
                                              isEmailVerified);
  });
}
CVSDK_EXPORT const char* CVSDKUserUi_name(CVSDKObject* self) {
  return textField<UserUi>(__func__, self, [](const UserUi& r) { return r.name(); });
}
CVSDK_EXPORT const char* CVSDKUserUi_email(CVSDKObject* self) {
  return textField<UserUi>(__func__, self, [](const UserUi& r) { return r.email(); });
}
CVSDK_EXPORT bool CVSDKUserUi_notificationsEnabled(CVSDKObject* self) {
  return plainField<UserUi>(__func__, self, false, [](const UserUi& r) { return r.notificationsEnabled(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserUi_pictureData(CVSDKObject* self) {
  // pictureData is optional and is lent by the record after conversion.
  return objectField<UserUi>(__func__, self, [](const UserUi& r) { return r.pictureData(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserUi_type(CVSDKObject* self) {
  // type is lent by the record; enum entries are immortal.
  return objectField<UserUi>(__func__, self, [](const UserUi& r) { return r.type(); });
}
CVSDK_EXPORT const char* CVSDKUserUi_pushId(CVSDKObject* self) {
  return textField<UserUi>(__func__, self, [](const UserUi& r) { return r.pushId(); });
}
CVSDK_EXPORT bool CVSDKUserUi_isEmailVerified(CVSDKObject* self) {
  return plainField<UserUi>(__func__, self, false, [](const UserUi& r) { return r.isEmailVerified(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserUi_toProfile(CVSDKObject* self) {
  // Maps the UI record to an owned Profile.
  return makeRecord<Profile>(__func__, [&] { return toProfile(valueOf<UserUi>(self, "self")); });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserUi_toUserRemote(CVSDKObject* self) {
  // Maps back to the remote User record, returned owned.
  return makeRecord<User>(__func__, [&] { return toUserRemote(valueOf<UserUi>(self, "self")); });
}

// ---- exceptions -------------------------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKNoSessionException_initWithException(CVSDKObject* exception) {
  // The cause is read with throwableFromHost, labelled "exception", and wrapped in a new
  // NoSessionException.
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    return throwableToHost(makeError<NoSessionException>(throwableFromHost(exception, "exception"))).detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKEmailVerificationNoSentException_init(void) {
  // Takes no arguments, so it is built through makeException.
  return makeException<EmailVerificationNoSentException>(__func__);
}
CVSDK_EXPORT CVSDKObject* CVSDKBadResponseException_initWithException(CVSDKObject* exception) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    // Same as NoSessionException, with a BadResponseException wrapping the given cause.
    return throwableToHost(makeError<BadResponseException>(throwableFromHost(exception, "exception"))).detach();
  });
}
// Argument-free, like EmailVerificationNoSentException.
CVSDK_EXPORT CVSDKObject* CVSDKMissingException_init(void) { return makeException<MissingException>(__func__); }

CVSDK_EXPORT CVSDKObject* CVSDKServerResponseException_initWithHttpCode_errorResponse(int32_t httpCode,
                                                                                     CVSDKObject* errorResponse) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    // errorResponse is required and converted by value into the new exception.
    return throwableToHost(makeError<ServerResponseException>(
                               httpCode, fromHost<ErrorResponse>(errorResponse, "errorResponse")))
        .detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKServerResponseException_doCopyHttpCode_errorResponse(CVSDKObject* self,
                                                                                   int32_t httpCode,
                                                                                   CVSDKObject* errorResponse) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    // serverResponse checks the receiver first; copy returns a new exception value built from the
    // new code and body.
    const ServerResponseException copy =
        serverResponse(self).copy(httpCode, fromHost<ErrorResponse>(errorResponse, "errorResponse"));
    // The copy is wrapped with std::make_exception_ptr rather than makeError before crossing back.
    return throwableToHost(std::make_exception_ptr(copy)).detach();
  });
}
CVSDK_EXPORT int32_t CVSDKServerResponseException_httpCode(CVSDKObject* self) {
  // A receiver that is not a ServerResponseException yields the 0 fallback.
  return guard(__func__, 0, [&] { return serverResponse(self).httpCode(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKServerResponseException_errorResponse(CVSDKObject* self) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    // The body is converted to a new host object, which is then lent by the exception handle
    // rather than owned by the caller.
    Any body = toHost(serverResponse(self).errorResponse());
    return self->lendObject(body.detach());
  });
}

}  // extern "C"
