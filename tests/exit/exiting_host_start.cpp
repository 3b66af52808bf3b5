/*
 * Starts the container from the app's modules plus one appended module whose HTTP client single
 * uses the given base URL and the scope's AuthApi.
 */
#include "tests/exit/exiting_host_start.h"

#include <memory>
#include <string>

#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/scope.h"
#include "corvanta/data/auth/remote/auth_api.h"
#include "corvanta/data/core/network/http_client.h"

extern "C" void exitingHostStartLibrary(const char* baseUrl) {
  // Copying the URL into a string lets the lambdas keep it after the caller's pointer is gone.
  corvanta::GlobalContext::startContainer([base = std::string(baseUrl)] {
    auto modules = corvanta::appModules();
    auto localBackend = std::make_shared<corvanta::Module>();
    localBackend->single<corvanta::HttpClient>([base](corvanta::Scope& s) {
      return corvanta::HttpClientProvider::jsonClient(base, s.get<corvanta::AuthApi>());
    });
    modules.push_back(localBackend);
    return modules;
  });
}
