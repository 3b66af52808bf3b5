/* A C host of the installed library: pkg-config flags only, built warning-free as C11 and C++. */
#include <CVSDK/CVSDK.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  CVSDKObject *validator = CVSDKEmailValidator_initWithEmail("ada@example.com");
  CVSDKObject *error = NULL;
  bool valid = CVSDKEmailValidator_validateAndReturnError(validator, &error);
  CVSDKObject *info = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, "secret", CVSDKLocalType_regular());
  const char *text = CVSDKBase_description(info);
  printf("%s %s\n", valid ? "valid" : "invalid", text);
  bool ok = valid && error == NULL && strstr(text, "secret") == NULL;
  CVSDKBase_release(info);
  CVSDKBase_release(validator);
  return ok ? 0 : 1;
}
