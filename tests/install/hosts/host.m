// An Objective-C host importing the installed module; built with -Wnullability-completeness.
@import CVSDK;

int checkHost(void);

int checkHost(void) {
  CVSDKObject *_Nullable error = NULL;
  CVSDKObject *validator = CVSDKNameValidator_initWithName(NULL);
  bool valid = CVSDKNameValidator_validateAndReturnError(validator, &error);
  bool refused = !valid && error != NULL && CVSDKError_sdkException(error) != NULL;
  CVSDKBase_release(error);
  CVSDKBase_release(validator);
  return refused;
}
