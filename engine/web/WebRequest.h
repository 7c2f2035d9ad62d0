#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Task.h"

namespace engine {

class App;

// The outcome of one web request.
struct WebResponse {
    // The request never got an answer: no connection, a failed name lookup, a time-out.
    bool connectionError = false;
    // The server's HTTP status (0 when there was no answer).
    long status = 0;
    // The answer's body (empty for HEAD).
    std::string text;
    // What went wrong, in libcurl's words; it never holds the address, so it may be logged.
    std::string error;

    // Answered with a status below 400.
    bool success() const { return !connectionError && status > 0 && status < 400; }
};

using WebFormFields = std::vector<std::pair<std::string, std::string>>;

// Web requests over libcurl. Each request runs on a thread of its own, so none blocks the main
// thread or waits behind another; the result completes the task on the App's main thread. A task
// whose awaiting component was destroyed is dropped when it completes. `timeoutSeconds` bounds the
// whole request (0: no limit). Only http:// and https:// addresses are sent; any other address ends
// at once as a connection error. Redirects are not followed.
namespace web {

// POST of `fields` as an application/x-www-form-urlencoded body.
Task<WebResponse> PostForm(App& app, std::string url, const WebFormFields& fields,
                           double timeoutSeconds = 30);
// HEAD request.
Task<WebResponse> Head(App& app, std::string url, double timeoutSeconds = 30);

// The URL-encoded form of `fields` ("a=1&b=x%20y").
std::string EncodeForm(const WebFormFields& fields);
// The address without what may carry a secret: scheme and host (and port) only, "https://host/…".
std::string RedactedAddress(std::string_view url);

}  // namespace web
}  // namespace engine
