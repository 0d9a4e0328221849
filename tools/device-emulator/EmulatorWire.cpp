// The bits of HTTP and form parsing the emulator does by hand.
#include "EmulatorWire.h"

namespace EmulatorWire {

// Sizes are compared first, so strings of different length never reach the byte loop. Each byte
// goes through unsigned char before tolower, so bytes above 0x7F are not passed to it as negative
// values.
bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Returns -1 for anything that is not a hex digit; callers test for >= 0 before using the value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string formDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The loop runs while start <= size, so the segment after a trailing '&' is still visited; empty
// segments are skipped. The first occurrence of a name wins, and a name without '=' maps to an
// empty value. For example, "user=admin&&user=x&flag" gives {flag: "", user: "admin"}, and an
// empty body gives an empty map.
std::map<std::string, std::string> parseForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            const std::string name = formDecode(pair.substr(0, eq));
            if (!fields.count(name))
                fields[name] = eq == std::string::npos ? std::string() : formDecode(pair.substr(eq + 1));
        }
        // Steps past the '&'. After the last segment, end equals size, so start becomes size + 1
        // and the loop ends.
        start = end + 1;
    }
    return fields;
}

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string boundaryOf(const std::string& contentType)
{
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos)
        return {};
    // 9 is the length of "boundary=". Later parameters and surrounding quotes are dropped, so
    // `multipart/form-data; boundary="xyz"; a=1` gives xyz. The search for "boundary=" is
    // case-sensitive.
    std::string b = contentType.substr(at + 9);
    const size_t semi = b.find(';');
    if (semi != std::string::npos)
        b = b.substr(0, semi);
    if (b.size() >= 2 && b.front() == '"' && b.back() == '"')
        b = b.substr(1, b.size() - 2);
    return b;
}

// The value of the form-data part named "list"; false when the body is not such a form.
bool multipartList(const std::string& body, const std::string& boundary, std::string& value)
{
    // Each delimiter must be followed by CRLF; the closing "--" delimiter ends the search with
    // false. A part's value runs from the blank line after its headers to the CRLF before the next
    // delimiter, and that CRLF is excluded. The part is chosen by finding name="list" anywhere in
    // its headers, and the value is returned undecoded.
    if (boundary.empty())
        return false;
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        size_t headersStart = pos + delimiter.size();
        if (body.compare(headersStart, 2, "--") == 0)
            return false;
        if (body.compare(headersStart, 2, "\r\n") != 0)
            return false;
        headersStart += 2;
        const size_t headersEnd = body.find("\r\n\r\n", headersStart);
        if (headersEnd == std::string::npos)
            return false;
        const size_t valueStart = headersEnd + 4;
        const size_t next = body.find("\r\n" + delimiter, valueStart);
        if (next == std::string::npos)
            return false;
        const std::string headers = body.substr(headersStart, headersEnd - headersStart);
        if (headers.find("name=\"list\"") != std::string::npos) {
            value = body.substr(valueStart, next - valueStart);
            return true;
        }
        // Skips the CRLF so pos lands exactly on the next delimiter.
        pos = next + 2;
    }
    return false;
}

}  // namespace EmulatorWire
