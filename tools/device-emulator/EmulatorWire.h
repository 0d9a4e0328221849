#pragma once
// The bits of HTTP and form parsing the emulator does by hand: form fields, JSON strings and
// the multipart upload body.

#include <map>
#include <string>

namespace EmulatorWire {

bool equalNoCase(const std::string& a, const std::string& b);
int hexValue(char c);
std::string formDecode(const std::string& s);
std::map<std::string, std::string> parseForm(const std::string& body);
std::string jsonString(const std::string& s);
std::string boundaryOf(const std::string& contentType);
// The value of the form-data part named "list"; false when the body is not such a form.
bool multipartList(const std::string& body, const std::string& boundary, std::string& value);

}  // namespace EmulatorWire
