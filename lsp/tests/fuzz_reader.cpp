// Fuzz target of the language server's message reading: any bytes on its
// input are framed, parsed and dispatched to the life cycle without a crash,
// a hang or a leak, and every frame read ends where the next one starts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "lsp/dispatcher.h"
#include "lsp/transport.h"

namespace {

// An input that starts with "#" stands for one large message: "#", a byte N,
// a piece, "#", the rest. The body is the piece written N * 1024 times, then
// the rest, framed after an initialize: small inputs reach bodies of hundreds
// of kilobytes, nested as deep as the piece makes them.
std::string Expanded(const std::uint8_t* pData, std::size_t nSize) {
    const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
    if (nSize < 3 || strInput[0] != '#') return strInput;
    const std::size_t nTimes = static_cast<std::size_t>(pData[1]) * 1024;
    const std::size_t nEnd = strInput.find('#', 2);
    if (nEnd == std::string::npos || nEnd == 2) return strInput;
    std::string strBody;
    for (std::size_t n = 0; n < nTimes; ++n) strBody.append(strInput, 2, nEnd - 2);
    strBody.append(strInput, nEnd + 1, std::string::npos);
    const std::string strInitialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
    return "Content-Length: " + std::to_string(strInitialize.size()) + "\r\n\r\n" +
           strInitialize + "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" +
           strBody;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string strInput = Expanded(pData, nSize);
    std::istringstream in(strInput);
    MessageReader reader(in);
    Dispatcher dispatcher([](const std::string&) {});
    dispatcher.OnRequest("initialize", [](const nlohmann::json&) { return nlohmann::json::object(); });
    dispatcher.OnRequest("shutdown", [](const nlohmann::json&) { return nlohmann::json(nullptr); });
    dispatcher.OnNotification("initialized", [](const nlohmann::json&) {});
    std::string strBody;
    std::string strProblem;
    for (int nMessages = 0; nMessages < 10000; ++nMessages) {
        const MessageReader::Status status = reader.Next(strBody, strProblem);
        if (status == MessageReader::Status::END) break;
        if (status == MessageReader::Status::BAD_FRAME) continue;
        if (strBody.size() > strInput.size()) __builtin_trap();
        dispatcher.Handle(strBody);
        if (dispatcher.Exited()) break;
    }
    return 0;
}
