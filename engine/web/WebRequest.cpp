/*
 * Sends form POSTs and HEAD requests through libcurl and prepares the text around them. PostForm
 * and Head both go to Start, which answers an unsuitable address with an already finished task and
 * otherwise launches a detached thread. That thread runs Perform and hands the response to the
 * TaskSource behind the returned task. Connection failures and HTTP error statuses travel in the
 * fields of WebResponse.
 */
#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

#include "engine/App.h"
#include "engine/platform/Application.h"

namespace engine::web {

namespace {

enum class Method { Post, Head };

// Start calls this before it launches a thread. If several first calls come at once, call_once
// lets one initialise libcurl and makes the others wait for it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this once for each piece of the body, so it appends. Returning anything but the
// full byte count would make libcurl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Runs the request on the calling thread; the easy handle is released on every path.
WebResponse Perform(Method method, const std::string& url, const std::string& body, double timeoutSeconds) {
    WebResponse response;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.connectionError = true;
        response.error = "the web request could not be created";
        return response;
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for time-outs, which do not mix with requests running on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own 3xx status, which success() counts as a success because it
    // is below 400.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl takes milliseconds: 2.5 seconds become 2500. For 0 or less the option stays unset,
    // which means no limit.
    if (timeoutSeconds > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(timeoutSeconds * 1000));
    if (method == Method::Head) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the data, so body must live until
        // curl_easy_perform returns. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.text);
    const CURLcode code = curl_easy_perform(handle);
    // The status stays 0 here, while any part of the body that arrived before the failure remains
    // in text.
    if (code != CURLE_OK) {
        response.connectionError = true;
        response.error = curl_easy_strerror(code);
        return response;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    // An HTTP error is still an answer: connectionError stays false and the body is kept, so a 404
    // gives "HTTP status 404" beside the server's text.
    if (response.status >= 400) response.error = "HTTP status " + std::to_string(response.status);
    return response;
}

Task<WebResponse> Start(App& app, Method method, std::string url, std::string body, double timeoutSeconds) {
    if (!Application::IsWebAddress(url)) {
        WebResponse refused;
        refused.connectionError = true;
        refused.error = "not an http or https address";
        return Task<WebResponse>::FromResult(std::move(refused));
    }
    InitCurlOnce();
    TaskSource<WebResponse> source(app);
    // A thread per request: a probe waiting on a silent network holds up nothing else. The thread
    // keeps only the task's shared state, so it may outlive the App.
    std::thread([source, method, url = std::move(url), body = std::move(body), timeoutSeconds] {
        source.SetResult(Perform(method, url, body, timeoutSeconds));
    }).detach();
    return source.GetTask();
}

}  // namespace

Task<WebResponse> PostForm(App& app, std::string url, const WebFormFields& fields, double timeoutSeconds) {
    return Start(app, Method::Post, std::move(url), EncodeForm(fields), timeoutSeconds);
}

Task<WebResponse> Head(App& app, std::string url, double timeoutSeconds) {
    return Start(app, Method::Head, std::move(url), {}, timeoutSeconds);
}

std::string EncodeForm(const WebFormFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, std::string_view text) {
        // Works byte by byte, and unsigned so that bytes above 127 cannot give a negative index
        // into kHex. The two UTF-8 bytes C3 A9 become "%C3%A9".
        for (unsigned char c : text) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '-' || c == '_' || c == '.' || c == '~';
            if (plain) {
                out += char(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even a field with an empty name and value adds '=', so out is empty only before the
        // first field.
        if (!out.empty()) out += '&';
        encode(out, name);
        out += '=';
        encode(out, value);
    }
    return out;
}

std::string RedactedAddress(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "(address hidden)";
    const size_t hostStart = scheme + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == std::string_view::npos) hostEnd = url.size();
    std::string_view host = url.substr(hostStart, hostEnd - hostStart);
    // Credentials before an '@' are secret too.
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    std::string out(url.substr(0, hostStart));
    out += host;
    if (hostEnd < url.size()) out += "/…";
    return out;
}

}  // namespace engine::web
