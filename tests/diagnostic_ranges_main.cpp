// quillbeat -w run in memory on the score and custom MML file it is given,
// printing each diagnostic's place and range as one line of JSON. Built for
// the tests of the source map, which compare origins with these ranges.
#include <fstream>
#include <iostream>
#include <sstream>

#include "conversion/memorystore.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"

namespace {

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The name as a JSON string: the tests give plain ASCII names.
std::string Quoted(const std::string& strText) {
    std::string strJson = "\"";
    for (const char chByte : strText) {
        if (chByte == '"' || chByte == '\\') strJson += '\\';
        strJson += chByte;
    }
    return strJson + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments of quillbeat; the last is the score.
    ArgV args(argv + 1, argv + argc);
    if (args.empty()) return 2;
    const std::string strScore = ReadFile(args.back());
    std::string strCustom;
    std::string strMsd;
    MemoryStore files(strScore, &strMsd);
    for (std::size_t nArg = 0; nArg + 1 < args.size(); ++nArg) {
        if (args[nArg] == "-acf") {
            strCustom = ReadFile(args[nArg + 1]);
            files.HoldCustomMML(strCustom);
        }
    }
    std::vector<stDiagnostic> diagnostics;
    DiagnosticReport report(nullptr, &diagnostics, true);
    ConversionRequest where;
    where.pFiles = &files;
    where.pDiagnostics = &report;
    args.insert(args.begin(), "-w");
    std::ostringstream console;
    const int nStatus = RunProgram(args, console, nullptr, where);
    for (const stDiagnostic& diagnostic : diagnostics) {
        std::cout << "{\"file\":" << Quoted(diagnostic.strFile) << ",\"line\":" << diagnostic.nLine
                  << ",\"column\":" << diagnostic.nColumn << ",\"length\":" << diagnostic.nLength
                  << ",\"kind\":\"" << DiagnosticKindName(diagnostic.kind) << "\"}\n";
    }
    return nStatus;
}
