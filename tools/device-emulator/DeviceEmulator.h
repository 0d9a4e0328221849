#pragma once
// An emulated KOVA camera: form login with a session cookie, the status query, and GET and PUT of
// the four access list files. Runs in-process for tests or as the kova-device-emulator program,
// and keeps every request it received so tests can read what went over the wire.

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
    // This file stalls: its GET sends the headers and half the body, its PUT is never answered;
    // both hold until the emulator stops.
    std::string stallFile;
    int redirects = 0;  // 307 hops before each request is served
    int delayMs = 0;    // wait before each answer
    std::string listContentType = "text/plain; charset=utf-8";
    bool recordBodies = true;  // off for large transfers that need no checking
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
