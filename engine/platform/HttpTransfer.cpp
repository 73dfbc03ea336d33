// [SECTION] The library, opened at the first transfer
// [SECTION] Callbacks
// [SECTION] Transfer
#include "engine/platform/HttpTransfer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace engine {

std::string_view ToString(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::None:
            return "none";
        case HttpErrorKind::Refused:
            return "refused";
        case HttpErrorKind::Timeout:
            return "timeout";
        case HttpErrorKind::NameNotFound:
            return "name not found";
        case HttpErrorKind::Other:
            return "other";
    }
    return "other";
}

namespace http {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] The library, opened at the first transfer
// ---------------------------------------------------------------------------------------------

// The few entry points the transfer uses, looked up once.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    std::string error;  // why it cannot be used; empty when it can
};

template <class Function>
bool Find(void* library, const char* name, Function& out, std::string& error) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    if (out == nullptr && error.empty()) error = std::string("libcurl lacks ") + name;
    return out != nullptr;
}

Curl OpenCurl() {
    Curl curl;
    // The library stays loaded for the rest of the process, like a linked one.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        curl.error =
            std::string("cannot load libcurl: ") + (why != nullptr ? why : "unknown reason");
        return curl;
    }
    std::string& e = curl.error;
    Find(library, "curl_global_init", curl.globalInit, e);
    Find(library, "curl_easy_init", curl.easyInit, e);
    Find(library, "curl_easy_setopt", curl.easySetopt, e);
    Find(library, "curl_easy_perform", curl.easyPerform, e);
    Find(library, "curl_easy_getinfo", curl.easyGetinfo, e);
    Find(library, "curl_easy_cleanup", curl.easyCleanup, e);
    Find(library, "curl_easy_strerror", curl.easyStrerror, e);
    Find(library, "curl_slist_append", curl.slistAppend, e);
    Find(library, "curl_slist_free_all", curl.slistFreeAll, e);
    if (!e.empty()) return curl;
    // The global set-up is not safe against a transfer on another thread; the once guard of
    // TheCurl keeps every transfer waiting until it is done.
    if (const CURLcode code = curl.globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        e = "libcurl could not be set up (code " + std::to_string(static_cast<int>(code)) + ")";
    return curl;
}

// Never destroyed: a transfer left running at process exit may still use it.
const Curl& TheCurl() {
    static const Curl* curl = new Curl(OpenCurl());
    return *curl;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Callbacks
// ---------------------------------------------------------------------------------------------

struct Progress {
    const TransferRequest& request;
    TransferResult& result;
    bool tooLarge = false;
    int statedStatus = 0;        // the last status line's code
    bool badStatusLine = false;  // a status line that is not "HTTP/<version> <code>"
};

bool StartsWithHttpSlash(std::string_view line) {
    static constexpr std::string_view kHttp = "http/";
    if (line.size() < kHttp.size()) return false;
    for (std::size_t i = 0; i < kHttp.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != kHttp[i]) return false;
    return true;
}

// The code of a status line "HTTP/<digit>[.<digit>] <three digits>[ <reason>]"; 0 when the
// line is not one.
int StatusOf(std::string_view line) {
    std::size_t at = 5;  // after "HTTP/"
    const auto digit = [&](std::size_t i) {
        return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
    };
    if (!digit(at)) return 0;
    ++at;
    if (at < line.size() && line[at] == '.') {
        if (!digit(at + 1)) return 0;
        at += 2;
    }
    if (at >= line.size() || line[at] != ' ') return 0;
    ++at;
    if (!digit(at) || !digit(at + 1) || !digit(at + 2)) return 0;
    if (at + 3 < line.size() && !std::isspace(static_cast<unsigned char>(line[at + 3]))) return 0;
    return (line[at] - '0') * 100 + (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t bytes = size * count;
    if (!progress.request.keepBody) return bytes;
    if (progress.result.body.size() + bytes > progress.request.maximumBodyBytes) {
        progress.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    // Nothing may unwind through curl's C frames: a failed append ends the transfer instead.
    try {
        progress.result.body.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    auto& headers = progress.result.headers;
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    try {
        // A new answer (after a redirect, or after "100 Continue") starts with its status line,
        // in whatever case the server wrote "HTTP/".
        if (StartsWithHttpSlash(line)) {
            headers.clear();
            progress.statedStatus = StatusOf(line);
            progress.badStatusLine = progress.statedStatus == 0;
            return bytes;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return bytes;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.remove_suffix(1);
        headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    } catch (...) {
        return 0;
    }
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& progress = *static_cast<const Progress*>(user);
    try {
        return progress.request.cancelled() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

HttpErrorKind KindOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return HttpErrorKind::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpErrorKind::NameNotFound;
        default:
            return HttpErrorKind::Other;
    }
}

TransferResult Failure(std::string text) {
    TransferResult result;
    result.outcome = TransferOutcome::Failed;
    result.errorKind = HttpErrorKind::Other;
    result.error = std::move(text);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Transfer
// ---------------------------------------------------------------------------------------------

std::string Open() {
    return TheCurl().error;
}

TransferResult Transfer(const TransferRequest& request) {
    const Curl& api = TheCurl();
    if (!api.error.empty()) return Failure(api.error);
    CURL* curl = api.easyInit();
    if (curl == nullptr) return Failure("could not start a transfer");

    TransferResult result;
    Progress progress{request, result, false};
    curl_slist* headers = nullptr;
    for (const std::string& line : request.headers) {
        curl_slist* longer = api.slistAppend(headers, line.c_str());
        if (longer == nullptr) {
            api.slistFreeAll(headers);
            api.easyCleanup(curl);
            return Failure("could not start a transfer");
        }
        headers = longer;
    }

    char detail[CURL_ERROR_SIZE] = {};
    const auto set = api.easySetopt;
    set(curl, CURLOPT_URL, request.url.c_str());
    if (request.method == Method::Post) {
        set(curl, CURLOPT_POST, 1L);
        set(curl, CURLOPT_POSTFIELDS, request.body.data());
        set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        set(curl, CURLOPT_HTTPGET, 1L);
    }
    if (headers != nullptr) set(curl, CURLOPT_HTTPHEADER, headers);
    set(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    if (request.maxRedirects > 0) set(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    if (set(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        api.slistFreeAll(headers);
        api.easyCleanup(curl);
        return Failure("this libcurl cannot be limited to http and https");
    }
    // Signals are the process's, not a library's, and cannot be used from several threads.
    set(curl, CURLOPT_NOSIGNAL, 1L);
    // A time-out or a cancel does not wait for a host name lookup to finish (the lookup's
    // thread is left to end by itself). Older libraries without the option wait.
    (void)set(curl, CURLOPT_QUICK_EXIT, 1L);
    set(curl, CURLOPT_ERRORBUFFER, detail);
    set(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    set(curl, CURLOPT_WRITEDATA, &progress);
    set(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    set(curl, CURLOPT_HEADERDATA, &progress);
    if (request.cancelled) {
        set(curl, CURLOPT_NOPROGRESS, 0L);
        set(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        set(curl, CURLOPT_XFERINFODATA, &progress);
    }
    set(curl, CURLOPT_NOPROXY, request.noProxy.c_str());
    if (request.timeoutMs > 0) set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));

    const CURLcode code = api.easyPerform(curl);
    if (code == CURLE_OK && progress.badStatusLine) {
        result = Failure("the answer's status line is not HTTP/<version> <code>");
    } else if (code == CURLE_OK) {
        long status = 0;
        api.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.outcome = TransferOutcome::Answered;
        // What the server's last status line says (curl reports 200 for some it reads loosely).
        result.status =
            progress.statedStatus != 0 ? progress.statedStatus : static_cast<int>(status);
    } else {
        result.body.clear();
        result.headers.clear();
        if (code == CURLE_ABORTED_BY_CALLBACK) {
            result.outcome = TransferOutcome::Cancelled;
        } else if (progress.tooLarge) {
            result.outcome = TransferOutcome::TooLarge;
        } else {
            result.outcome = TransferOutcome::Failed;
            result.errorKind = KindOf(code);
            result.error = api.easyStrerror(code);
            if (detail[0] != '\0') result.error += std::string(": ") + detail;
        }
    }
    api.slistFreeAll(headers);
    api.easyCleanup(curl);
    return result;
}

std::string NoProxyList() {
    // 127.0.0.1 on its own too, for libraries that do not read address ranges.
    std::string list = "localhost,127.0.0.1,127.0.0.0/8,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            // The library honours "*" only as the whole list.
            if (std::string_view(value) == "*") return "*";
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

std::int64_t TimeoutMs(double seconds) {
    constexpr double kDayMs = 24.0 * 60 * 60 * 1000;
    if (!(seconds > 0)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::ceil(seconds * 1000.0), 1.0, kDayMs));
}

}  // namespace http
}  // namespace engine
