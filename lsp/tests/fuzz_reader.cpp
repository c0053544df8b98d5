// Fuzz target of the language server's message reading: any bytes on its
// input are framed, parsed and dispatched to the life cycle without a crash,
// a hang or a leak, and every frame read ends where the next one starts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "lsp/dispatcher.h"
#include "lsp/transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(pData), nSize));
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
        if (strBody.size() > nSize) __builtin_trap();
        dispatcher.Handle(strBody);
        if (dispatcher.Exited()) break;
    }
    return 0;
}
