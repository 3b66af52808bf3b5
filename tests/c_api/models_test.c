/* The models family from C: records, enums, companions and serializers, exceptions, mappers. */
#include <CVSDK/CVSDK.h>

#include "c_check.h"

/* ---- helpers -------------------------------------------------------------------------------- */

static int failuresReported = 0;
/* Failure handler for the refused-call test. It ignores the member name and the error and only
   counts calls, so the test can compare the total with the number of refused calls it made. */
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  /* Each refused call reports once, so this counter matches the number of refused calls made while
     the handler is installed. */
  ++failuresReported;
}

/* Builds a user whose optional id, push id and user type are NULL, so the encoder test further
   down can show that absent fields are left out of the JSON. */
static CVSDKObject *sampleUser(void) {
  return CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      "a@b.c", true, NULL, "Ann", "pic.png", NULL, NULL);
}

/* Builds a complete user response from fresh parts and drops the local references to those parts.
   The tests read the nested records back through the answer, so the answer must keep them alive.
   Two calls give records that are equal but not the same handle. */
static CVSDKObject *sampleAnswer(void) {
  CVSDKObject *fields = CVSDKFields_initWithAwsAccessKeyId_key_policy_signature("AKIA", "form-key", "pol", "sig");
  CVSDKObject *postUrl = CVSDKPostUrl_initWithFields_url(fields, "https://up");
  CVSDKObject *id = CVSDKInt_numberWithInt(7);
  CVSDKObject *user = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      "a@b.c", false, id, "Ann", "stored", "push", CVSDKRemoteType_premium());
  CVSDKObject *answer = CVSDKUserResponse_initWithPostUrl_readUrl_user(postUrl, "https://read", user);
  CVSDKBase_release(user);
  CVSDKBase_release(id);
  CVSDKBase_release(postUrl);
  CVSDKBase_release(fields);
  return answer;
}

/* ---- records -------------------------------------------------------------------------------- */

static void appInfoValues(void) {
  /* The token is optional. Here it is absent (NULL), while on the next line it is the four-letter
     text "null". The two must print and compare differently. */
  CVSDKObject *absent = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, NULL, CVSDKLocalType_regular());
  CVSDKObject *nullLetters = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, "null", CVSDKLocalType_regular());
  /* An absent token prints as null, while any present token is masked as ****, even when its text
     is "null". */
  CHECK_TEXT(CVSDKBase_description(absent), "AppInfo(isFirstTime=true, token=null, localType=REGULAR)");
  CHECK_TEXT(CVSDKBase_description(nullLetters), "AppInfo(isFirstTime=true, token=****, localType=REGULAR)");
  /* Masking affects only the description. Equality still tells a NULL token apart from the text
     "null". */
  CHECK(!CVSDKBase_isEqual(absent, nullLetters));
  CHECK(CVSDKAppInfo_token(absent) == NULL);
  CHECK_TEXT(CVSDKAppInfo_token(nullLetters), "null");
  CHECK(CVSDKAppInfo_isFirstTime(absent));
  CHECK(CVSDKAppInfo_localType(absent) == CVSDKLocalType_regular());

  /* The copy takes every field from its arguments. The check on the next two lines shows that the
     source record is left unchanged. */
  CVSDKObject *copied = CVSDKAppInfo_doCopyIsFirstTime_token_localType(absent, false, "tok", CVSDKLocalType_premium());
  CHECK_TEXT(CVSDKBase_description(copied), "AppInfo(isFirstTime=false, token=****, localType=PREMIUM)");
  CHECK(CVSDKAppInfo_token(absent) == NULL);
  CVSDKObject *again = CVSDKAppInfo_initWithIsFirstTime_token_localType(false, "tok", CVSDKLocalType_premium());
  /* A copy and a freshly built record with the same fields are equal and hash alike, so equality
     is by value, not by handle. */
  CHECK(CVSDKBase_isEqual(copied, again));
  CHECK(CVSDKBase_hash(copied) == CVSDKBase_hash(again));
  CVSDKBase_release(again);
  CVSDKBase_release(copied);
  CVSDKBase_release(nullLetters);
  CVSDKBase_release(absent);
}

static void wireRecordsAndNestedGetters(void) {
  CVSDKObject *user = sampleUser();
  /* The optional fields that are NULL print as null, and they appear in declaration order. */
  CHECK_TEXT(CVSDKBase_description(user),
             "User(email=a@b.c, enableNotifications=true, id=null, name=Ann, profilePicture=pic.png, pushId=null, "
             "userType=null)");
  CHECK(CVSDKUser_id(user) == NULL);
  CHECK(CVSDKUser_pushId(user) == NULL);
  CHECK(CVSDKUser_userType(user) == NULL);

  CVSDKObject *answer = sampleAnswer();
  CVSDKObject *answerUser = CVSDKUserResponse_user(answer);
  /* A nested record read again is the same lent handle, not a new one each call. */
  CHECK(CVSDKUserResponse_user(answer) == answerUser);
  /* The same rule holds two levels down: the fields record reached through the post URL is the
     same handle on every read. */
  CHECK(CVSDKPostUrl_fields(CVSDKUserResponse_postUrl(answer)) ==
        CVSDKPostUrl_fields(CVSDKUserResponse_postUrl(answer)));
  /* The id was built as a boxed int 7 in sampleAnswer, so its int value reads back as 7. */
  CHECK(CVSDKNumber_intValue(CVSDKUser_id(answerUser)) == 7);
  CHECK(CVSDKUser_userType(answerUser) == CVSDKRemoteType_premium());
  CHECK_TEXT(CVSDKUser_pushId(answerUser), "push");
  CHECK(!CVSDKUser_enableNotifications(answerUser));
  CHECK_TEXT(CVSDKFields_key(CVSDKPostUrl_fields(CVSDKUserResponse_postUrl(answer))), "form-key");
  CHECK_TEXT(CVSDKUserResponse_readUrl(answer), "https://read");

  CVSDKObject *other = sampleAnswer();
  /* Two answers built separately from equal parts are equal and share a hash. */
  CHECK(CVSDKBase_isEqual(answer, other));
  CHECK(CVSDKBase_hash(answer) == CVSDKBase_hash(other));
  /* Only the read URL differs from the answer's. The user passed in is sampleUser's, which also
     has the name Ann, so the name check below holds for either user. */
  CVSDKObject *changed = CVSDKUserResponse_doCopyPostUrl_readUrl_user(answer, CVSDKUserResponse_postUrl(answer),
                                                                      "https://elsewhere", user);
  CHECK(!CVSDKBase_isEqual(answer, changed));
  CHECK_TEXT(CVSDKUser_name(CVSDKUserResponse_user(changed)), "Ann");
  CVSDKBase_release(changed);
  CVSDKBase_release(other);
  CVSDKBase_release(answer);
  CVSDKBase_release(user);
}

static void displayRecords(void) {
  /* A display record with no picture data at all. The type is the display enum's regular entry. */
  CVSDKObject *withoutPicture = CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
      "Ann", "a@b.c", true, NULL, CVSDKType_regular(), NULL, false);
  /* Picture data whose six fields are all empty strings. This is still a present value, unlike a
     NULL picture. */
  CVSDKObject *empty = CVSDKPictureData_initWithReadUrl_postUrl_key_awsAccessKeyId_policy_signature("", "", "", "", "", "");
  CVSDKObject *withEmptyPicture = CVSDKUserUi_doCopyName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
      withoutPicture, "Ann", "a@b.c", true, empty, CVSDKType_regular(), NULL, false);
  CHECK_TEXT(CVSDKBase_description(withoutPicture),
             "UserUi(name=Ann, email=a@b.c, notificationsEnabled=true, pictureData=null, type=Regular, pushId=null, "
             "isEmailVerified=false)");
  /* An empty picture is not the same as no picture, so the two display records differ. */
  CHECK(!CVSDKBase_isEqual(withoutPicture, withEmptyPicture));
  CHECK(CVSDKUserUi_pictureData(withoutPicture) == NULL);
  /* The getter answers a value equal to the picture that was passed in; the check is for equality,
     not for the same handle. */
  CHECK(CVSDKBase_isEqual(CVSDKUserUi_pictureData(withEmptyPicture), empty));
  CHECK(CVSDKUserUi_type(withoutPicture) == CVSDKType_regular());
  CVSDKBase_release(withEmptyPicture);
  CVSDKBase_release(empty);
  CVSDKBase_release(withoutPicture);
}

/* ---- enums and mappers ---------------------------------------------------------------------- */

static void enumsAndTheirConversions(void) {
  /* Each row holds the same meaning in the three enum families: local, remote and display. */
  struct {
    CVSDKObject *local, *remote, *display;
  } meanings[] = {
      {CVSDKLocalType_regular(), CVSDKRemoteType_regular(), CVSDKType_regular()},
      {CVSDKLocalType_premium(), CVSDKRemoteType_premium(), CVSDKType_premium()},
  };
  for (size_t i = 0; i < sizeof meanings / sizeof meanings[0]; ++i) {
    /* The six conversions run in the same order as the expected entries on the next line. Position
       j of one array must match position j of the other. */
    CVSDKObject *results[] = {
        CVSDKLocalType_toRemoteType(meanings[i].local), CVSDKLocalType_toType(meanings[i].local),
        CVSDKRemoteType_toLocalType(meanings[i].remote), CVSDKRemoteType_toType(meanings[i].remote),
        CVSDKType_toLocalType(meanings[i].display),     CVSDKType_toRemoteType(meanings[i].display),
    };
    CVSDKObject *expected[] = {meanings[i].remote, meanings[i].display, meanings[i].local,
                               meanings[i].display, meanings[i].local, meanings[i].remote};
    /* The bound 6 is the number of entries in both arrays above. Each converted result is released
       after its check, while the constants in the rows are not released. */
    for (size_t j = 0; j < 6; ++j) {
      CHECK(results[j] == expected[j]);
      CVSDKBase_release(results[j]);
    }
  }
  /* Entry names differ by family. Here the display entry is mixed-case and the local entry is
     upper-case. */
  CHECK_TEXT(CVSDKEnum_name(CVSDKType_premium()), "Premium");
  CHECK_TEXT(CVSDKEnum_name(CVSDKLocalType_premium()), "PREMIUM");
  CHECK(CVSDKEnum_ordinal(CVSDKRemoteType_regular()) == 0);
  CHECK(CVSDKBase_isKindOfClass(CVSDKRemoteType_regular(), CVSDKEnum_class()));

  /* values() builds a new array on each call, so the two handles differ and each must be released. */
  CVSDKObject *first = CVSDKLocalType_values();
  CVSDKObject *second = CVSDKLocalType_values();
  CHECK(first != second);
  CHECK(CVSDKArray_size(first) == 2);
  CHECK(CVSDKArray_getIndex(first, 0) == CVSDKLocalType_regular());
  /* entries() answers the same list handle on each call, and it is not released here. */
  CHECK(CVSDKLocalType_entries() == CVSDKLocalType_entries());
  CHECK(CVSDKList_count(CVSDKRemoteType_entries()) == 2);
  CHECK(CVSDKList_objectAtIndex(CVSDKType_entries(), 1) == CVSDKType_premium());
  CVSDKBase_release(second);
  CVSDKBase_release(first);
}

static void recordMappers(void) {
  CVSDKObject *answer = sampleAnswer();
  /* Maps the answer to a display record. The picture data takes its key, policy, signature and
     access key from the upload form, its read URL from the answer, and its type from the user's
     remote type. */
  CVSDKObject *ui = CVSDKUserResponse_toUserUiIsEmailVerified(answer, true);
  CHECK_TEXT(CVSDKPictureData_key(CVSDKUserUi_pictureData(ui)), "form-key");
  /* The upload form's policy and signature are credentials: the getters answer them, descriptions mask them. */
  CHECK_TEXT(CVSDKPictureData_policy(CVSDKUserUi_pictureData(ui)), "pol");
  /* The policy and signature are masked in the descriptions of both the picture data and the
     upload fields, while the access key and the key are shown. */
  CHECK_TEXT(CVSDKBase_description(CVSDKUserUi_pictureData(ui)),
             "PictureData(readUrl=https://read, postUrl=https://up, key=form-key, awsAccessKeyId=AKIA, policy=****, "
             "signature=****)");
  CHECK_TEXT(CVSDKBase_description(CVSDKPostUrl_fields(CVSDKUserResponse_postUrl(answer))),
             "Fields(awsAccessKeyId=AKIA, key=form-key, policy=****, signature=****)");
  CHECK(CVSDKUserUi_type(ui) == CVSDKType_premium());
  CHECK(CVSDKUserUi_isEmailVerified(ui));
  /* Maps the answer to a profile row. The row's profile picture is the user's stored value
     ("stored") and its type is the local PREMIUM entry. */
  CVSDKObject *row = CVSDKUserResponse_toProfile(answer);
  CHECK(CVSDKBase_isKindOfClass(row, CVSDKProfile_class()));
  CHECK_TEXT(CVSDKBase_description(row),
             "Profile(email=a@b.c, name=Ann, notificationsEnabled=false, profilePicture=stored, pushId=push, type=PREMIUM)");
  /* From the display record, the row's profile picture is the picture data's key, not the user's
     stored value. */
  CVSDKObject *uiRow = CVSDKUserUi_toProfile(ui);
  CHECK_TEXT(CVSDKProfile_profilePicture(uiRow), "form-key");
  CHECK(CVSDKProfile_type(uiRow) == CVSDKLocalType_premium());
  /* The row back to the display record: no picture data. */
  CVSDKObject *fromRow = CVSDKProfile_toUserUiIsEmailVerified(row, false);
  CHECK(CVSDKUserUi_pictureData(fromRow) == NULL);
  CVSDKBase_release(fromRow);
  CVSDKBase_release(uiRow);
  CVSDKBase_release(row);
  /* Maps the display record to a user body. It has no id, its profile picture is the picture key,
     and its type is the remote premium entry. */
  CVSDKObject *body = CVSDKUserUi_toUserRemote(ui);
  CHECK(CVSDKUser_id(body) == NULL);
  CHECK_TEXT(CVSDKUser_profilePicture(body), "form-key");
  CHECK(CVSDKUser_userType(body) == CVSDKRemoteType_premium());
  CVSDKBase_release(body);
  CVSDKBase_release(ui);
  CVSDKBase_release(answer);
}

/* ---- companions and serializers ---------------------------------------------------------------- */

static void companionsAndSerializers(void) {
  /* The companion is one shared handle, whichever of the three accessors gives it, and it is not
     released. */
  CVSDKObject *companion = CVSDKUser_companion();
  CHECK(companion == CVSDKUserCompanion_shared());
  CHECK(companion == CVSDKUserCompanion_companion());
  /* The serializer is also lent and stable across calls. */
  CVSDKObject *serializer = CVSDKUserCompanion_serializer(companion);
  CHECK(serializer == CVSDKUserCompanion_serializer(companion));
  CHECK(CVSDKBase_conformsToProtocol(serializer, CVSDKSerializer_protocol()));
  CHECK_TEXT(CVSDKSerializer_serialName(serializer), "com.ostrelvane.corvanta.sdk.models.remote.user.User");

  CVSDKObject *user = sampleUser();
  CVSDKObject *error = NULL;
  /* Encodes to pretty-printed JSON with snake_case keys. The NULL id, push id and user type are
     left out, as the expected text shows. */
  CVSDKObject *text = CVSDKSerializer_encodeToStringValue_error(serializer, user, &error);
  CHECK(error == NULL);
  CHECK_TEXT(CVSDKString_UTF8String(text),
             "{\n    \"email\": \"a@b.c\",\n    \"enable_notifications\": true,\n    \"name\": \"Ann\",\n"
             "    \"profile_picture\": \"pic.png\"\n}");
  /* Decoding the encoded text gives back a record equal to the original user. */
  CVSDKObject *decoded = CVSDKSerializer_decodeFromStringText_error(serializer, CVSDKString_UTF8String(text), &error);
  CHECK(CVSDKBase_isEqual(decoded, user));
  CVSDKBase_release(decoded);
  CVSDKBase_release(text);

  /* This input lacks the required name and profile picture. The decoder answers NULL and sets
     error to an error object that names both missing fields and the JSON path. */
  CHECK(CVSDKSerializer_decodeFromStringText_error(serializer, "{\"email\":\"a\",\"enable_notifications\":true}",
                                                   &error) == NULL);
  CHECK(error != NULL);
  /* The message is checked with strstr, so any text around the expected sentence is allowed. */
  if (error) {
    CHECK(strstr(CVSDKError_localizedDescription(error),
                 "Fields [name, profile_picture] are required for type with serial name "
                 "'com.ostrelvane.corvanta.sdk.models.remote.user.User', but they were missing at path: $") != NULL);
    CVSDKBase_release(error);
  }
  /* A record of another type is refused. */
  error = NULL;
  /* A user response is not a user, so encoding it with the user serializer fails and reports an
     error instead of producing text. */
  CVSDKObject *answer = sampleAnswer();
  CHECK(CVSDKSerializer_encodeToStringValue_error(serializer, answer, &error) == NULL);
  CHECK(error != NULL);
  CVSDKBase_release(error);
  CVSDKBase_release(answer);
  CVSDKBase_release(user);

  CVSDKObject *remoteCompanion = CVSDKRemoteType_companion();
  CVSDKObject *typeParams = CVSDKLocalType_values();
  /* The remote type's serializer ignores any type-parameter serializers it is given and answers
     the same handle as the plain serializer. */
  CHECK(CVSDKRemoteTypeCompanion_serializerTypeParamsSerializers(remoteCompanion, typeParams) ==
        CVSDKRemoteTypeCompanion_serializer(remoteCompanion));
  CVSDKBase_release(typeParams);
  error = NULL;
  /* The quoted lowercase wire value decodes to the shared premium constant itself, compared here
     by handle. */
  CVSDKObject *premium = CVSDKSerializer_decodeFromStringText_error(CVSDKRemoteTypeCompanion_serializer(remoteCompanion),
                                                                   "\"premium\"", &error);
  CHECK(premium == CVSDKRemoteType_premium());
  CVSDKBase_release(premium);

  /* The wire key is capitalised "Message", while the record prints its fields as code, then
     message. */
  CVSDKObject *errorBody = CVSDKSerializer_decodeFromStringText_error(
      CVSDKErrorResponseCompanion_serializer(CVSDKErrorResponse_companion()), "{\"Message\":\"x\",\"code\":7}", &error);
  CHECK_TEXT(CVSDKBase_description(errorBody), "ErrorResponse(code=7, message=x)");
  CVSDKBase_release(errorBody);
  /* These only check that each companion answers a serializer. The handles are lent and are not
     released. */
  CHECK(CVSDKFieldsCompanion_serializer(CVSDKFields_companion()) != NULL);
  CHECK(CVSDKPostUrlCompanion_serializer(CVSDKPostUrlCompanion_shared()) != NULL);
  CHECK(CVSDKUserResponseCompanion_serializer(CVSDKUserResponse_companion()) != NULL);
}

/* Malformed UTF-8 inside a JSON string is repaired to U+FFFD on the way in, so the host gets
 * well-formed text and records decoded from differently broken bytes are the same record. */
static void malformedUtf8InJsonIsRepaired(void) {
  /* One lent serializer is reused for every case below. */
  CVSDKObject *serializer = CVSDKUserCompanion_serializer(CVSDKUser_companion());
  /* Each case places raw bytes inside the JSON name string. After decoding, the name must equal
     the expected text exactly. */
  static const struct {
    const char *name; /* as it stands between the quotes of the JSON */
    const char *expected;
  } cases[] = {
      {"\xff", "\xef\xbf\xbd"},
      {"A\xc3", "A\xef\xbf\xbd"},                   /* truncated sequence at the end */
      {"\xc3(\\u00e9", "\xef\xbf\xbd(\xc3\xa9"}, /* a raw fault before an escape */
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, /* an encoded surrogate */
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* 160 bytes is enough for the template plus the short case names. snprintf would cut off a
       longer name rather than overrun the buffer. */
    char json[160];
    snprintf(json, sizeof json,
             "{\"email\":\"a\",\"enable_notifications\":true,\"name\":\"%s\",\"profile_picture\":\"p\"}",
             cases[i].name);
    CVSDKObject *error = NULL;
    CVSDKObject *user = CVSDKSerializer_decodeFromStringText_error(serializer, json, &error);
    CHECK(user != NULL && error == NULL);
    CHECK_TEXT(CVSDKUser_name(user), cases[i].expected);
    /* A record built directly from the repaired text must be equal to the decoded one and print
       the same. */
    CVSDKObject *same = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
        "a", true, NULL, cases[i].expected, "p", NULL, NULL);
    CHECK(CVSDKBase_isEqual(user, same));
    CHECK_TEXT(CVSDKBase_description(user), CVSDKBase_description(same));
    CVSDKBase_release(same);
    CVSDKBase_release(user);
    /* error is still NULL when decoding succeeds, and releasing NULL does nothing, so the release
       here is unconditional. */
    CVSDKBase_release(error);
  }
}

/* ---- exceptions ----------------------------------------------------------------------------------- */

static void exceptions(void) {
  CVSDKObject *body = CVSDKErrorResponse_initWithCode_message(-1, "Not found");
  /* Two exceptions with the same code and body, used to show that this exception type compares by
     value. */
  CVSDKObject *server = CVSDKServerResponseException_initWithHttpCode_errorResponse(404, body);
  CVSDKObject *same = CVSDKServerResponseException_initWithHttpCode_errorResponse(404, body);
  const char *serverText = "ServerResponseException(httpCode=404, errorResponse=ErrorResponse(code=-1, message=Not found))";
  CHECK_TEXT(CVSDKBase_description(server), serverText);
  /* The exception has no message of its own. Its description is built from its fields instead. */
  CHECK(CVSDKThrowable_message(server) == NULL);
  CHECK(CVSDKBase_isKindOfClass(server, CVSDKException_class()));
  CHECK(CVSDKBase_isKindOfClass(server, CVSDKServerResponseException_class()));
  CHECK(CVSDKBase_isEqual(server, same));
  CHECK(CVSDKBase_hash(server) == CVSDKBase_hash(same));
  CHECK(CVSDKServerResponseException_httpCode(server) == 404);
  CHECK(CVSDKBase_isEqual(CVSDKServerResponseException_errorResponse(server), body));
  /* The copy changes only the HTTP code, which is enough to make it unequal to the source. */
  CVSDKObject *copied = CVSDKServerResponseException_doCopyHttpCode_errorResponse(server, 500, body);
  CHECK(CVSDKServerResponseException_httpCode(copied) == 500);
  CHECK(!CVSDKBase_isEqual(server, copied));

  /* The wrapper takes the server exception's description as its message and keeps the server
     exception as its cause, as the same handle. */
  CVSDKObject *noSession = CVSDKNoSessionException_initWithException(server);
  CVSDKObject *noSessionAgain = CVSDKNoSessionException_initWithException(server);
  CHECK(CVSDKBase_isKindOfClass(noSession, CVSDKNoSessionException_class()));
  CHECK_TEXT(CVSDKThrowable_message(noSession), serverText);
  CHECK(CVSDKThrowable_cause(noSession) == server);
  /* Two wrappers around one cause are still unequal, so this exception type compares by identity. */
  CHECK(!CVSDKBase_isEqual(noSession, noSessionAgain));

  /* With no cause or message, each exception's description is its qualified class name and its
     message is NULL. */
  struct {
    CVSDKObject *exception;
    const char *text;
  } plain[] = {
      {CVSDKNoSessionException_initWithException(NULL), "com.ostrelvane.corvanta.sdk.models.error.NoSessionException"},
      {CVSDKEmailVerificationNoSentException_init(),
       "com.ostrelvane.corvanta.sdk.models.error.EmailVerificationNoSentException"},
      {CVSDKMissingException_init(), "com.ostrelvane.corvanta.sdk.models.error.MissingException"},
      {CVSDKBadResponseException_initWithException(NULL), "com.ostrelvane.corvanta.sdk.models.error.BadResponseException"},
  };
  for (size_t i = 0; i < sizeof plain / sizeof plain[0]; ++i) {
    CHECK_TEXT(CVSDKBase_description(plain[i].exception), plain[i].text);
    CHECK(CVSDKThrowable_message(plain[i].exception) == NULL);
    CHECK(CVSDKBase_isKindOfClass(plain[i].exception, CVSDKException_class()));
    CVSDKBase_release(plain[i].exception);
  }
  CVSDKBase_release(noSessionAgain);
  CVSDKBase_release(noSession);
  CVSDKBase_release(copied);
  CVSDKBase_release(same);
  CVSDKBase_release(server);
  CVSDKBase_release(body);
}

/* ---- refused calls ---------------------------------------------------------------------------------- */

static void nullForRequiredFieldsIsRefused(void) {
  /* The counting handler is installed before the counter is reset, so every refusal below is
     counted. sampleUser on the next line is not expected to fail. */
  CVSDKBase_setFailureHandler_context(countFailure, NULL);
  failuresReported = 0;
  CVSDKObject *user = sampleUser();
  /* Each constructor below gets NULL for one required field (local type, message, key, email,
     profile picture, display type, error body). Each answers NULL and reports one failure. */
  CHECK(CVSDKAppInfo_initWithIsFirstTime_token_localType(true, "t", NULL) == NULL);
  CHECK(CVSDKErrorResponse_initWithCode_message(1, NULL) == NULL);
  CHECK(CVSDKFields_initWithAwsAccessKeyId_key_policy_signature("a", NULL, "p", "s") == NULL);
  CHECK(CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(NULL, true, NULL, "n", "p",
                                                                                         NULL, NULL) == NULL);
  /* The copy is refused because the profile picture argument is NULL, even though the receiver is
     a valid user. */
  CHECK(CVSDKUser_doCopyEmail_enableNotifications_id_name_profilePicture_pushId_userType(user, "e", true, NULL, "n",
                                                                                       NULL, NULL, NULL) == NULL);
  CHECK(CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
            "n", "e", true, NULL, NULL, NULL, false) == NULL);
  CHECK(CVSDKServerResponseException_initWithHttpCode_errorResponse(500, NULL) == NULL);
  /* A handle of the wrong kind is refused the same way. */
  CHECK(CVSDKPostUrl_initWithFields_url(user, "u") == NULL);
  CHECK(CVSDKUser_email(CVSDKLocalType_regular()) == NULL);
  CHECK(CVSDKUserCompanion_serializer(CVSDKFields_companion()) == NULL);
  /* So is a NULL receiver, for every kind of getter. */
  CHECK(CVSDKAppInfo_token(NULL) == NULL);
  CHECK(CVSDKUser_pushId(NULL) == NULL);
  CHECK(CVSDKUser_id(NULL) == NULL);
  CHECK(!CVSDKUserUi_isEmailVerified(NULL));
  CHECK(CVSDKServerResponseException_errorResponse(NULL) == NULL);
  CHECK(CVSDKLocalType_toType(NULL) == NULL);
  /* 16 is seven NULL required fields, plus three handles of the wrong kind, plus six NULL
     receivers, each reported once. */
  CHECK(failuresReported == 16);
  CVSDKBase_release(user);
  /* Passing NULL puts back the default failure handler for whatever runs after this test. */
  CVSDKBase_setFailureHandler_context(NULL, NULL);
}

/* Each test is run in turn through RUN, and the combined result from c_check becomes the exit
   status. */
int main(void) {
  RUN(appInfoValues);
  RUN(wireRecordsAndNestedGetters);
  RUN(displayRecords);
  RUN(enumsAndTheirConversions);
  RUN(recordMappers);
  RUN(companionsAndSerializers);
  RUN(malformedUtf8InJsonIsRepaired);
  RUN(exceptions);
  RUN(nullForRequiredFieldsIsRefused);
  return c_check_result();
}
