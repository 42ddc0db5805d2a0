/*
 * Drives one MCP conversation. serve reads bounded lines, route answers every method but
 * tools/call at once, and each tools/call goes to a pool of worker threads that write through the
 * same locked writer, so answers may come back in a different order from the requests.
 */
#include "cli/mcp/mcp_session.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "cli/mcp/call_workers.h"
#include "cli/mcp/json_rpc.h"
#include "cli/mcp/line_reader.h"
#include "cli/mcp/protocol_output.h"

namespace qv {

void to_json(nlohmann::json& json, const ToolCallResult& result) {
    // A tool result becomes a single text content item plus the isError flag.
    json = {{"content", nlohmann::json::array({{{"type", "text"}, {"text", result.text}}})},
            {"isError", result.isError}};
}

const std::vector<std::string>& supportedMCPProtocolVersions() {
    static const std::vector<std::string> versions{"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05",
                                                   "2024-10-07"};
    return versions;
}

MCPSession::MCPSession(MCPServerIdentity identity, nlohmann::json toolDefinitions, CallTool callTool)
    : identity_(std::move(identity)),
      toolsListResult_({{"tools", std::move(toolDefinitions)}}),
      callTool_(std::move(callTool)) {}

nlohmann::json MCPSession::initializeResult(const nlohmann::json& params) const {
    const auto& versions = supportedMCPProtocolVersions();
    // A client that asks for no version, or for one not in the list, is offered the newest; a
    // client that asks for "2024-11-05" gets it back unchanged.
    std::string version = versions.front();
    if (params.is_object()) {
        const auto asked = params.find("protocolVersion");
        if (asked != params.end() && asked->is_string() &&
            std::find(versions.begin(), versions.end(), asked->get<std::string>()) != versions.end())
            version = asked->get<std::string>();
    }
    return {{"protocolVersion", version},
            {"capabilities", {{"tools", {{"listChanged", false}}}}},
            {"serverInfo", {{"name", identity_.name}, {"version", identity_.version}}},
            {"instructions", identity_.instructions}};
}

MCPSession::Routed MCPSession::route(std::string_view line) const {
    const JSONRPC::Message message = JSONRPC::read(line);
    if (const auto* rejection = std::get_if<JSONRPC::Rejection>(&message))
        return {rejection->answer, std::nullopt};
    const auto* request = std::get_if<JSONRPC::Request>(&message);
    // Notifications and client responses get neither an answer nor a call.
    if (request == nullptr)
        return {};

    const nlohmann::json& params = request->params;
    if (request->method == "initialize")
        return {JSONRPC::result(request->id, initializeResult(params)), std::nullopt};
    if (request->method == "ping")
        return {JSONRPC::result(request->id, nlohmann::json::object()), std::nullopt};
    if (request->method == "tools/list")
        return {JSONRPC::result(request->id, toolsListResult_), std::nullopt};
    // Any other method sent with an id gets method-not-found; the methods above are served whether
    // or not initialize came first.
    if (request->method != "tools/call")
        return {JSONRPC::error(request->id, JSONRPC::kMethodNotFound, "Method not found: " + request->method),
                std::nullopt};

    const auto invalidParams = [&](const std::string& why) {
        return Routed{JSONRPC::error(request->id, JSONRPC::kInvalidParams, "Invalid params: " + why), std::nullopt};
    };
    if (!params.is_object())
        return invalidParams("tools/call needs a params object");
    const auto name = params.find("name");
    if (name == params.end() || !name->is_string())
        return invalidParams("tools/call needs a string name");
    const auto arguments = params.find("arguments");
    // Absent arguments are passed on as an empty object, so a tool always receives an object.
    if (arguments != params.end() && !arguments->is_object())
        return invalidParams("tools/call arguments must be an object");
    return {std::nullopt, Routed::ToolCall{request->id, name->get<std::string>(),
                                           arguments == params.end() ? nlohmann::json::object() : *arguments}};
}

nlohmann::json MCPSession::answerToolCall(const Routed::ToolCall& call, const CallTool& callTool) {
    ToolCallResult result;
    // Any exception is still turned into an error result, so the worker thread survives and the
    // client gets an answer with its id.
    try {
        result = callTool(call.name, call.arguments);
    } catch (const std::exception& error) {
        result = {error.what(), true};
    } catch (...) {
        result = {"The tool failed.", true};
    }
    return JSONRPC::result(call.id, result);
}

void MCPSession::serve(int inputFd, int outputFd) {
    ProtocolLineWriter writer(outputFd);
    BoundedLineReader reader(inputFd, kMaxLineBytes);
    // Declared last so that its destructor, which finishes the calls in flight, runs first.
    CallWorkers workers(kCallThreads, kMaxQueuedCalls);
    while (const auto line = reader.next()) {
        // The id of an overlong line was never read, so its error carries id null.
        if (line->overlong) {
            writer.write(JSONRPC::error(nullptr, JSONRPC::kInvalidRequest,
                                        "Invalid Request: message longer than " +
                                            std::to_string(kMaxLineBytes) + " bytes"));
            continue;
        }
        // A line of only spaces and tabs is skipped without an answer.
        if (line->text.find_first_not_of(" \t") == std::string::npos)
            continue;
        Routed routed = route(line->text);
        if (routed.answer)
            writer.write(*routed.answer);
        if (routed.toolCall) {
            // The call is moved into the task. writer and this stay valid because the workers'
            // destructor, which runs when serve returns, waits for every task.
            workers.submit([call = std::move(*routed.toolCall), &writer, this] {
                writer.write(answerToolCall(call, callTool_));
            });
        }
    }
}

}  // namespace qv
