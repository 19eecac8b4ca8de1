/*
 * Reads the scanner's output with expat into a flat ScannerXml holding the root's name and, in
 * document order, each direct child's name and attributes; deeper elements and text are ignored.
 * startElement and endElement share a ParseState whose depth counter tells the root (0) from its
 * children (1). plugins and blacklisted then filter those children by element name.
 */
#include "ScannerXml.h"

#include <expat.h>

// A missing attribute reads as an empty string, so a test cannot tell an absent attribute from an
// empty one.
std::string XmlElementRecord::operator[](const std::string& attribute) const
{
    const auto found = attributes.find(attribute);
    return found == attributes.end() ? std::string() : found->second;
}

std::vector<XmlElementRecord> ScannerXml::plugins() const
{
    std::vector<XmlElementRecord> result;

    for (const auto& child : children)
        if (child.name == "PLUGIN")
            result.push_back(child);

    return result;
}

std::vector<std::string> ScannerXml::blacklisted() const
{
    std::vector<std::string> result;

    for (const auto& child : children)
        if (child.name == "BLACKLISTED")
            result.push_back(child["id"]);

    return result;
}

namespace {
struct ParseState {
    ScannerXml document;
    // Count of elements currently open; 0 before the root starts.
    int depth = 0;
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& state = *static_cast<ParseState*>(data);

    if (state.depth == 0) {
        state.document.rootName = name;
    } else if (state.depth == 1) {
        XmlElementRecord element{name, {}};

        // expat passes attributes as a null-terminated array of alternating names and values,
        // hence the step of two.
        for (int i = 0; attributes[i] != nullptr; i += 2)
            element.attributes[attributes[i]] = attributes[i + 1];

        state.document.children.push_back(std::move(element));
    }

    ++state.depth;
}

void XMLCALL endElement(void* data, const XML_Char*)
{
    --static_cast<ParseState*>(data)->depth;
}
}  // namespace

std::optional<ScannerXml> parseScannerXml(const std::string& document, std::string* error)
{
    ParseState state;
    auto* parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, startElement, endElement);
    // The whole document goes in one call marked final, so an unclosed root is reported as an
    // error too.
    const auto status = XML_Parse(parser, document.data(), (int)document.size(), XML_TRUE);

    if (status != XML_STATUS_OK && error != nullptr)
        *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser));

    XML_ParserFree(parser);

    if (status != XML_STATUS_OK)
        return std::nullopt;

    // A document is returned only after a successful parse.
    return state.document;
}
