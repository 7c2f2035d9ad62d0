/*
 * Names the push dependency check's result; a value outside the enum gives "Unknown" instead of
 * failing.
 */
#include "services/PushMessaging.h"

namespace services {

std::string_view PushDependencyStatusName(PushDependencyStatus status) {
    switch (status) {
        case PushDependencyStatus::Available:
            return "Available";
        case PushDependencyStatus::NotAvailable:
            return "NotAvailable";
    }
    return "Unknown";
}

}  // namespace services
