// A strict reading of the scanner's output file (expat: any ill-formed byte or
// reference is an error), reduced to what the tests look at. Test thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct XmlElementRecord {
    std::string name;
    std::map<std::string, std::string> attributes;  // values in UTF-8

    std::string operator[](const std::string& attribute) const;
};

struct ScannerXml {
    std::string rootName;
    std::vector<XmlElementRecord> children;  // the root's direct children, in order

    std::vector<XmlElementRecord> plugins() const;  // "PLUGIN" elements
    std::vector<std::string> blacklisted() const;  // "id" of each "BLACKLISTED"
};

// The parsed document, or nothing with `error` set when it is not well-formed XML.
std::optional<ScannerXml> parseScannerXml(const std::string& document, std::string* error = nullptr);
