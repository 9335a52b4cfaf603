#include "shell/replies.h"

#include "shell/instance.h"

namespace qd::shell {

namespace {
constexpr const char* kOk = "ok";
constexpr const char* kFailed = "failed";
}  // namespace

std::string encodeReply(const InstanceReply& reply) {
    return encodeRequest({reply.ok ? kOk : kFailed, {reply.message}});
}

std::optional<InstanceReply> decodeReply(std::string_view bytes) {
    const auto r = decodeRequest(bytes);
    if (!r || r->args.size() != 1 || (r->command != kOk && r->command != kFailed)) return std::nullopt;
    return InstanceReply{r->command == kOk, r->args[0]};
}

InstanceReply callReply(std::string_view number, cid::CallOutcome::Result result,
                        std::string_view lookupError, std::string_view failure) {
    const std::string call = "the call \"" + std::string(number) + "\"";
    if (!failure.empty()) return {false, call + " was not recorded: " + std::string(failure)};
    switch (result) {
        case cid::CallOutcome::Result::Stored:
            if (!lookupError.empty())
                return {true, call + " was recorded, without its customer: " + std::string(lookupError)};
            return {true, call + " was recorded"};
        case cid::CallOutcome::Result::Updated:
        case cid::CallOutcome::Result::Known:
            return {true, call + " was already recorded"};
        case cid::CallOutcome::Result::Discarded:
            break;
    }
    return {false, call + " was not recorded: the caller-ID settings drop such numbers (NOBAL, NOLEN)"};
}

}  // namespace qd::shell
