// workspace/executeCommand "quillbeat.convert": converts a score as saved on
// the disk with the current settings, as the command line's own run does and
// so with every safety rule of it, and writes no MSD file out of the score's
// folder unless the settings allow it. It runs away from the reading thread,
// and only on files that are regular files of a bounded size.
#include <filesystem>
#include <sstream>
#include <system_error>

#include "lsp/handlers.h"
#include "lsp/readablefile.h"
#include "lsp/serverconversion.h"

using nlohmann::json;

void RegisterExecuteCommand(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnDeferredRequest("workspace/executeCommand", [&session](const json& params) {
        const std::string strCommand = params.at("command").get<std::string>();
        if (strCommand != "quillbeat.convert")
            throw RpcError(RPC_INVALID_PARAMS, "no command " + strCommand);
        const json& arguments = params.at("arguments");
        if (!arguments.is_array() || arguments.empty())
            throw RpcError(RPC_INVALID_PARAMS, "quillbeat.convert needs a score's URI");
        const json& first = arguments.at(0);
        const std::string strUri =
            first.is_object() ? first.at("uri").get<std::string>() : first.get<std::string>();
        const std::string strPath = PathOfUri(strUri);
        return std::variant<json, Dispatcher::Job>([&session, strPath]() {
            if (const auto reason = ReasonNotToRead(strPath, kMostScoreBytes))
                throw RpcError(RPC_INVALID_PARAMS,
                               "the score " + strPath + " is not read: it " + *reason);
            std::string strProblem;
            const stCheckSettings settings =
                session.CheckSettingsFor(strPath, nullptr, &strProblem);
            // The run reads the custom MML file itself, and says so when it
            // is missing, as the command line does.
            const std::string& strCustom = settings.options.strCustomMMLFileName;
            std::error_code error;
            const bool bMissing =
                !strCustom.empty() &&
                std::filesystem::status(std::filesystem::u8path(strCustom), error).type() ==
                    std::filesystem::file_type::not_found;
            if (!strProblem.empty() && !bMissing) throw RpcError(RPC_INVALID_PARAMS, strProblem);
            ConversionRequest request;
            request.options = settings.options;
            request.strInputFileName = strPath;
            std::ostringstream console;
            const int nStatus =
                RunServerConversion(request, session.Settings().bAllowWritesOutsideFolder, console);
            session.Log("converted " + strPath + ": exit status " + std::to_string(nStatus));
            return json{
                {"status", nStatus}, {"output", request.MsdFileName()}, {"console", console.str()}};
        });
    });
}
