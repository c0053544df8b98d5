// The reading loop: framing, dispatching, and the session behind them.
#include "lsp/server.h"

#include "lsp/handlers.h"
#include "lsp/transport.h"

int RunServer(std::istream& in, std::ostream& out, std::ostream& log) {
    // Standard input comes tied to standard output, so every read would flush
    // it from this thread, outside the writer's lock, while the checking
    // thread writes a message: the two would race on the stream's buffer.
    std::ostream* const pTied = in.tie(nullptr);
    // Standard error comes tied to it too, and the log is written on every
    // thread: a line logged would flush it in the same way.
    std::ostream* const pLogTied = log.tie(nullptr);
    MessageWriter writer(out);
    Session session([&writer](const std::string& strMessage) { writer.Write(strMessage); }, log);
    Dispatcher dispatcher([&session](const std::string& strLine) { session.Log(strLine); });
    dispatcher.SetDeferral(
        [&session](std::function<void()> task) { session.RunAside(std::move(task)); },
        [&writer](const std::string& strAnswer) { writer.Write(strAnswer); });
    stServer server{dispatcher, session};
    RegisterLifecycle(server);
    RegisterTextSync(server);
    RegisterCodeAction(server);
    RegisterDocumentSymbol(server);
    RegisterHover(server);
    RegisterCodeLens(server);
    RegisterFoldingRange(server);
    RegisterCompletion(server);
    RegisterExecuteCommand(server);
    RegisterChannelMap(server);
    RegisterTiming(server);

    MessageReader reader(in);
    std::string strBody;
    std::string strProblem;
    for (;;) {
        const MessageReader::Status status = reader.Next(strBody, strProblem);
        if (status == MessageReader::Status::END) {
            session.Log(strProblem.empty() ? "the input is closed"
                                           : "the input is closed: " + strProblem);
            break;
        }
        if (status == MessageReader::Status::BAD_FRAME) {
            session.Log("passing over a bad frame: " + strProblem);
            strProblem.clear();
            continue;
        }
        if (const std::optional<std::string> answer = dispatcher.Handle(strBody))
            writer.Write(*answer);
        if (dispatcher.Exited()) break;
    }
    session.Stop();
    in.tie(pTied);
    log.tie(pLogTied);
    return dispatcher.Exited() ? dispatcher.ExitStatus() : 1;
}
