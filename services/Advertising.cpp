/*
 * Maps each advertising enum to fixed text with one switch per enum. The functions share no state
 * and return views of string literals, so a result stays valid for the whole run and can be kept
 * without a copy. No switch has a default, so compilers that warn about unhandled enumerators can
 * point to a newly added one that still needs a case.
 */
#include "services/Advertising.h"

namespace services {

std::string_view AdInitializationErrorName(AdInitializationError error) {
    switch (error) {
        case AdInitializationError::InternalError:
            return "InternalError";
        case AdInitializationError::InvalidArgument:
            return "InvalidArgument";
        case AdInitializationError::NotSupported:
            return "NotSupported";
    }
    // Reached only by a value that matches no case, such as a cast from 7; without it the function
    // would end without returning, which is undefined behaviour.
    return "Unknown";
}

std::string_view AdLoadErrorName(AdLoadError error) {
    switch (error) {
        case AdLoadError::NotInitialized:
            return "NotInitialized";
        case AdLoadError::NoFill:
            return "NoFill";
        case AdLoadError::InvalidPlacement:
            return "InvalidPlacement";
        case AdLoadError::NotSupported:
            return "NotSupported";
        case AdLoadError::InternalError:
            return "InternalError";
    }
    return "Unknown";
}

std::string_view AdShowErrorName(AdShowError error) {
    switch (error) {
        case AdShowError::NotInitialized:
            return "NotInitialized";
        case AdShowError::NotReady:
            return "NotReady";
        case AdShowError::AlreadyShowing:
            return "AlreadyShowing";
        case AdShowError::InvalidPlacement:
            return "InvalidPlacement";
        case AdShowError::NotSupported:
            return "NotSupported";
        case AdShowError::InternalError:
            return "InternalError";
    }
    return "Unknown";
}

std::string_view AdShowCompletionStateName(AdShowCompletionState state) {
    switch (state) {
        case AdShowCompletionState::Completed:
            return "Completed";
        case AdShowCompletionState::Skipped:
            return "Skipped";
        // A real enumerator here, so "Unknown" can also stand for a valid state.
        case AdShowCompletionState::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

}  // namespace services
