// The channel definition lines of an MSD file, for comparing what a face
// says about the channels with what the file defines.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

struct stMsdDefinition {
    std::string strChannel;
    /// The content key ("CH3") the line ends in; empty when it names none.
    std::string strContentKey;
};

/// The lines "FM1=..." to "SCC5=..." of `strMsd`, in order.
inline std::vector<stMsdDefinition> MsdDefinitions(const std::string& strMsd) {
    std::vector<stMsdDefinition> definitions;
    std::istringstream in(strMsd);
    for (std::string strLine; std::getline(in, strLine);) {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        const std::string::size_type nEquals = strLine.find('=');
        if (nEquals == std::string::npos) continue;
        const std::string strName = strLine.substr(0, nEquals);
        const bool bNumbered = strName.size() >= 3 &&
                               std::isdigit(static_cast<unsigned char>(strName.back())) &&
                               (strName.rfind("FM", 0) == 0 || strName.rfind("PSG", 0) == 0 ||
                                strName.rfind("SCC", 0) == 0);
        if (strName != "FMR" && !bNumbered) continue;
        const std::string strList = strLine.substr(nEquals + 1);
        const std::string strLast = strList.substr(strList.rfind(',') + 1);
        definitions.push_back({strName, strLast.rfind("CH", 0) == 0 ? strLast : ""});
    }
    return definitions;
}
