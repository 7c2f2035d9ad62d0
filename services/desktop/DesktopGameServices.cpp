/*
 * Answers game service requests with tasks that are already complete, so shared code can wait on a
 * sign-in or a score report without a desktop branch; a reported score yields false.
 */
#include "services/desktop/DesktopGameServices.h"

namespace services {

engine::Task<SignInStatus> DesktopGameServices::Authenticate() {
    return engine::Task<SignInStatus>::FromResult(SignInStatus::NotAvailable);
}

engine::Task<SignInStatus> DesktopGameServices::ManuallyAuthenticate() {
    return engine::Task<SignInStatus>::FromResult(SignInStatus::NotAvailable);
}

engine::Task<std::string> DesktopGameServices::RequestServerSideAccess(bool) {
    return engine::Task<std::string>::FromResult(std::string());
}

engine::Task<bool> DesktopGameServices::ReportScore(int64_t, const std::string&) {
    return engine::Task<bool>::FromResult(false);
}

}  // namespace services
