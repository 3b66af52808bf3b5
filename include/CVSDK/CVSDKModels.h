/* The records of the library: the settings record and the account type in its three forms,
 * the backend's user records and error body with their JSON serializers, the display records,
 * the library's exceptions, and the conversions between the records (the mapper methods).
 *
 * Records are immutable values: CVSDKBase_isEqual, CVSDKBase_hash and CVSDKBase_description
 * follow the library's value rules (every field, in declaration order; the description shows a
 * secret, the settings' token or the upload form's policy and signature, as "****", an empty one
 * as empty, while the getters answer the value itself). Initialisers and doCopy...
 * take every field and answer an owned record; NULL for a field that is always present fails the
 * call (the failure handler is told, NULL is answered). Getters lend; a getter of an optional
 * field answers NULL when it is absent. Enum entries (lower-case functions) are lent and live for
 * the process; mapper methods answer owned objects (an enum entry may be released or not, it
 * lives on). */
#ifndef CVSDK_MODELS_H
#define CVSDK_MODELS_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKSerializer: a record's (or enum's) JSON serializer -----------------------------
 * One object per type, living for the process (lent). Reading and writing use the library's
 * one JSON configuration: undeclared keys skipped, lenient input, invalid optional values read
 * as absent, indented output without default values. */
CVSDK_EXPORT const CVSDKClass *CVSDKSerializer_protocol(void);
/* The serial name of the type (lent). */
CVSDK_EXPORT const char *CVSDKSerializer_serialName(CVSDKObject *serializer);
/* The JSON text of `value` (a record or entry of the serializer's type) as an owned CVSDKString. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKSerializer_encodeToStringValue_error(CVSDKObject *serializer, CVSDKObject *value,
                                                                    CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);
/* The record (or entry) that `text` holds, owned; NULL and `*error` set when it does not read. */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKSerializer_decodeFromStringText_error(CVSDKObject *serializer, const char *text,
                                                                     CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

/* ---- CVSDKLocalType: REGULAR, PREMIUM (the stored form) ----------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKLocalType_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_regular(void);
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_premium(void);
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_values(void);  /* a new CVSDKArray, owned */
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_entries(void); /* one CVSDKList, lent */
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_toRemoteType(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKLocalType_toType(CVSDKObject *self);

/* ---- CVSDKRemoteType: REGULAR, PREMIUM ("regular", "premium" on the wire) ------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKRemoteType_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKRemoteTypeCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_regular(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_premium(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_values(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_entries(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_toLocalType(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteType_toType(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteTypeCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteTypeCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKRemoteTypeCompanion_serializer(CVSDKObject *self);
/* The type takes no type arguments: `typeParamsSerializers` (a CVSDKArray) is ignored. */
CVSDK_EXPORT CVSDKObject *CVSDKRemoteTypeCompanion_serializerTypeParamsSerializers(CVSDKObject *self,
                                                                                    CVSDKObject *typeParamsSerializers);

/* ---- CVSDKType: Regular, Premium (the display form) ------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKType_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKType_regular(void);
CVSDK_EXPORT CVSDKObject *CVSDKType_premium(void);
CVSDK_EXPORT CVSDKObject *CVSDKType_values(void);
CVSDK_EXPORT CVSDKObject *CVSDKType_entries(void);
CVSDK_EXPORT CVSDKObject *CVSDKType_toLocalType(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKType_toRemoteType(CVSDKObject *self);

/* ---- CVSDKAppInfo: the settings record ------------------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKAppInfo_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKAppInfo_initWithIsFirstTime_token_localType(bool isFirstTime, const char *token,
                                                                           CVSDKObject *localType);
CVSDK_EXPORT CVSDKObject *CVSDKAppInfo_doCopyIsFirstTime_token_localType(CVSDKObject *self, bool isFirstTime,
                                                                         const char *token, CVSDKObject *localType);
CVSDK_EXPORT bool CVSDKAppInfo_isFirstTime(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKAppInfo_token(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKAppInfo_localType(CVSDKObject *self);

/* ---- CVSDKErrorResponse: the backend's error body -------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKErrorResponse_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKErrorResponseCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponse_initWithCode_message(int32_t code, const char *message);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponse_doCopyCode_message(CVSDKObject *self, int32_t code, const char *message);
CVSDK_EXPORT int32_t CVSDKErrorResponse_code(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKErrorResponse_message(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponse_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponseCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponseCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKErrorResponseCompanion_serializer(CVSDKObject *self);

/* ---- CVSDKFields: the form fields of the picture upload -------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKFields_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKFieldsCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKFields_initWithAwsAccessKeyId_key_policy_signature(const char *awsAccessKeyId,
                                                                                  const char *key,
                                                                                  const char *policy,
                                                                                  const char *signature);
CVSDK_EXPORT CVSDKObject *CVSDKFields_doCopyAwsAccessKeyId_key_policy_signature(CVSDKObject *self,
                                                                                const char *awsAccessKeyId,
                                                                                const char *key, const char *policy,
                                                                                const char *signature);
CVSDK_EXPORT const char *CVSDKFields_awsAccessKeyId(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKFields_key(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKFields_policy(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKFields_signature(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKFields_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKFieldsCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKFieldsCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKFieldsCompanion_serializer(CVSDKObject *self);

/* ---- CVSDKPostUrl: the upload target ----------------------------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKPostUrl_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKPostUrlCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrl_initWithFields_url(CVSDKObject *fields, const char *url);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrl_doCopyFields_url(CVSDKObject *self, CVSDKObject *fields, const char *url);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrl_fields(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPostUrl_url(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrl_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrlCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrlCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKPostUrlCompanion_serializer(CVSDKObject *self);

/* ---- CVSDKUser: the user as the backend holds it ------------------------------------------------
 * `id` is a CVSDKInt or NULL; `pushId` and `userType` may be NULL. */
CVSDK_EXPORT const CVSDKClass *CVSDKUser_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUserCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
    const char *email, bool enableNotifications, CVSDKObject *CVSDK_NULLABLE id, const char *name, const char *profilePicture,
    const char *CVSDK_NULLABLE pushId, CVSDKObject *CVSDK_NULLABLE userType);
CVSDK_EXPORT CVSDKObject *CVSDKUser_doCopyEmail_enableNotifications_id_name_profilePicture_pushId_userType(
    CVSDKObject *self, const char *email, bool enableNotifications, CVSDKObject *CVSDK_NULLABLE id, const char *name,
    const char *profilePicture, const char *CVSDK_NULLABLE pushId, CVSDKObject *CVSDK_NULLABLE userType);
CVSDK_EXPORT const char *CVSDKUser_email(CVSDKObject *self);
CVSDK_EXPORT bool CVSDKUser_enableNotifications(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUser_id(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKUser_name(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKUser_profilePicture(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKUser_pushId(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUser_userType(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUser_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserCompanion_serializer(CVSDKObject *self);

/* ---- CVSDKUserResponse: the backend's answer ------------------------------------------------------ */
CVSDK_EXPORT const CVSDKClass *CVSDKUserResponse_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKUserResponseCompanion_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_initWithPostUrl_readUrl_user(CVSDKObject *postUrl, const char *readUrl,
                                                                         CVSDKObject *user);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_doCopyPostUrl_readUrl_user(CVSDKObject *self, CVSDKObject *postUrl,
                                                                       const char *readUrl, CVSDKObject *user);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_postUrl(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKUserResponse_readUrl(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_user(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_companion(void);
/* The cached row (a CVSDKProfile, see CVSDKStorage.h) and the display record of an answer. */
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_toProfile(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponse_toUserUiIsEmailVerified(CVSDKObject *self, bool isEmailVerified);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponseCompanion_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponseCompanion_companion(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserResponseCompanion_serializer(CVSDKObject *self);

/* ---- CVSDKPictureData and CVSDKUserUi: the display records ---------------------------------------- */
CVSDK_EXPORT const CVSDKClass *CVSDKPictureData_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKPictureData_initWithReadUrl_postUrl_key_awsAccessKeyId_policy_signature(
    const char *readUrl, const char *postUrl, const char *key, const char *awsAccessKeyId, const char *policy,
    const char *signature);
CVSDK_EXPORT CVSDKObject *CVSDKPictureData_doCopyReadUrl_postUrl_key_awsAccessKeyId_policy_signature(
    CVSDKObject *self, const char *readUrl, const char *postUrl, const char *key, const char *awsAccessKeyId,
    const char *policy, const char *signature);
CVSDK_EXPORT const char *CVSDKPictureData_readUrl(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPictureData_postUrl(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPictureData_key(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPictureData_awsAccessKeyId(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPictureData_policy(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKPictureData_signature(CVSDKObject *self);

/* `pictureData` and `pushId` may be NULL. */
CVSDK_EXPORT const CVSDKClass *CVSDKUserUi_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
    const char *name, const char *email, bool notificationsEnabled, CVSDKObject *CVSDK_NULLABLE pictureData, CVSDKObject *type,
    const char *CVSDK_NULLABLE pushId, bool isEmailVerified);
CVSDK_EXPORT CVSDKObject *CVSDKUserUi_doCopyName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
    CVSDKObject *self, const char *name, const char *email, bool notificationsEnabled, CVSDKObject *CVSDK_NULLABLE pictureData,
    CVSDKObject *type, const char *CVSDK_NULLABLE pushId, bool isEmailVerified);
CVSDK_EXPORT const char *CVSDKUserUi_name(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDKUserUi_email(CVSDKObject *self);
CVSDK_EXPORT bool CVSDKUserUi_notificationsEnabled(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKUserUi_pictureData(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUserUi_type(CVSDKObject *self);
CVSDK_EXPORT const char *CVSDK_NULLABLE CVSDKUserUi_pushId(CVSDKObject *self);
CVSDK_EXPORT bool CVSDKUserUi_isEmailVerified(CVSDKObject *self);
/* The cached row (a CVSDKProfile) and the update body (a CVSDKUser) of a display record. */
CVSDK_EXPORT CVSDKObject *CVSDKUserUi_toProfile(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKUserUi_toUserRemote(CVSDKObject *self);

/* ---- The library's exceptions (subclasses of CVSDKException; owned results) ------------------------
 * `exception` is the cause (a CVSDKThrowable, or a CVSDKError by the inbound rule; NULL for none):
 * the message is its text form. */
CVSDK_EXPORT const CVSDKClass *CVSDKNoSessionException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKEmailVerificationNoSentException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKServerResponseException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKBadResponseException_class(void);
CVSDK_EXPORT const CVSDKClass *CVSDKMissingException_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKNoSessionException_initWithException(CVSDKObject *CVSDK_NULLABLE exception);
CVSDK_EXPORT CVSDKObject *CVSDKEmailVerificationNoSentException_init(void);
CVSDK_EXPORT CVSDKObject *CVSDKBadResponseException_initWithException(CVSDKObject *CVSDK_NULLABLE exception);
CVSDK_EXPORT CVSDKObject *CVSDKMissingException_init(void);
/* A value: equal status and body make equal exceptions. */
CVSDK_EXPORT CVSDKObject *CVSDKServerResponseException_initWithHttpCode_errorResponse(int32_t httpCode,
                                                                                     CVSDKObject *errorResponse);
CVSDK_EXPORT CVSDKObject *CVSDKServerResponseException_doCopyHttpCode_errorResponse(CVSDKObject *self,
                                                                                   int32_t httpCode,
                                                                                   CVSDKObject *errorResponse);
CVSDK_EXPORT int32_t CVSDKServerResponseException_httpCode(CVSDKObject *self);
CVSDK_EXPORT CVSDKObject *CVSDKServerResponseException_errorResponse(CVSDKObject *self);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_MODELS_H */
