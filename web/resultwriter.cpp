// The result block's two field shapes; the page's engine.js reads them back.
#include "web/resultwriter.h"

void ResultWriter::AddNumber(std::uint32_t nValue) {
    for (int nShift = 0; nShift < 32; nShift += 8) {
        strBytes.push_back(static_cast<char>((nValue >> nShift) & 0xffu));
    }
}

void ResultWriter::AddBytes(std::string_view svBytes) {
    AddNumber(static_cast<std::uint32_t>(svBytes.size()));
    strBytes.append(svBytes);
}
