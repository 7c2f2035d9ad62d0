/*
 * Gives each sign-in status a fixed name as a view of a literal, with "Unknown" for a value
 * outside the enum.
 */
#include "services/GameServices.h"

namespace services {

std::string_view SignInStatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success:
            return "Success";
        case SignInStatus::Canceled:
            return "Canceled";
        case SignInStatus::InternalError:
            return "InternalError";
        case SignInStatus::NotAvailable:
            return "NotAvailable";
    }
    return "Unknown";
}

}  // namespace services
