#pragma once
// An emulated KOVA camera: form login with a session cookie, the status query, and GET and PUT of
// the four access list files. Runs in-process for tests or as the kova-device-emulator program,
// and keeps every request it received so tests can read what went over the wire.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct EmulatorConfig {
    std::string username = "admin";
    std::string password;           // never logged
    std::string version = "4.3.2";  // answered as dedized.lpr
    bool failLogin = false;         // every login answers 401
    std::string failUpload;         // this file's PUT answers 500 and keeps the old list
    std::string failDownload;       // this file's GET answers 500
    bool answer204 = false;         // list GET and PUT answer 204 No Content
    // This file's PUT answers 200 but the camera silently keeps its old list ("*": every file).
    std::string ignoreUpload;
    // This file stalls: its GET sends the headers and half the body, its PUT is never answered;
    // both hold until the emulator stops.
    std::string stallFile;
    int redirects = 0;         // hops before each request is served
    int redirectStatus = 307;  // the status of each hop: 301, 302, 303, 307 or 308
    std::string redirectTo;    // "https://127.0.0.1:<port>": hops lead there; empty: to this camera
    int delayMs = 0;           // wait before each answer
    std::string listContentType = "text/plain; charset=utf-8";
    // When set, the status query answers these bytes with this content type instead of the
    // JSON made from version.
    std::string statusBody;
    std::string statusContentType = "application/json";
    bool recordBodies = true;  // off for large transfers that need no checking
    // Misbehaving cameras:
    std::size_t statusBytes = 0;    // the status answer padded with blanks to this many bytes
    bool endlessStatus = false;     // the status answer never ends
    bool endlessList = false;       // list downloads never end (one plate line after another)
    int trickleBytesPerSecond = 0;  // status and list answers sent this slowly (chunked)
    std::string loginRedirect;      // the login answers 302 to this URL instead
    // List downloads carry this Content-Encoding; "gzip" also compresses the body, any other name
    // leaves it as it is.
    std::string contentEncoding;
    // List downloads announce half their length and send all of it (the answer of a camera that
    // took the length from an older list).
    bool excessBody = false;
    int statusCode = 0;  // the status query answers this status (e.g. 404) instead of the version
};

struct ReceivedRequest {
    std::string method;
    std::string path;     // with the query, if any
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // the bytes as they arrived
    // First value of a header, name compared without letter case; empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

class DeviceEmulator
{
public:
    static const std::vector<std::string>& listFiles();

    explicit DeviceEmulator(EmulatorConfig config = {});
    ~DeviceEmulator();
    DeviceEmulator(const DeviceEmulator&) = delete;
    DeviceEmulator& operator=(const DeviceEmulator&) = delete;

    // Serves https instead of http with this certificate (chain) and key, both PEM files. Call
    // before start(); false when they cannot be loaded.
    bool useTls(const std::string& certificateFile, const std::string& keyFile);
    // Port 0 takes a free port. False when the address cannot be bound.
    bool start(const std::string& address = "127.0.0.1", int port = 0);
    void stop();
    int port() const;
    // "127.0.0.1:<port>": the host text a device row would hold.
    std::string hostText() const;

    EmulatorConfig config() const;
    void setConfig(const EmulatorConfig& config);

    // The stored content of a list file (exactly the bytes of the last upload).
    std::string list(const std::string& file) const;
    void setList(const std::string& file, const std::string& content);

    std::vector<ReceivedRequest> requests() const;
    void clearRequests();
    // Runs on the server's thread when a request has arrived, before it is answered.
    void setRequestHook(std::function<void(const ReceivedRequest&)> hook);
    // One line per answered request (request line and status).
    void setLogger(std::function<void(const std::string&)> logger);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
