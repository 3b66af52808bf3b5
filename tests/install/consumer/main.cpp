// An application that links the installed SDK.
#include <corvanta/core/model/result_state.h>

#include <iostream>
#include <string>

int main() {
  const auto result = corvanta::ResultState<std::string>::success("abc");
  std::cout << result.toString() << ' ' << result.hashCode() << '\n';
  return result.toString() == "Success(data=abc)" && result.hashCode() == 96354 ? 0 : 1;
}
