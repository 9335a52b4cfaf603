// The running program's reply to a request of a later start that has an
// outcome (a call rung from the command line): whether it worked and one
// line for the person who asked. Travels like a request: a word ("ok" or
// "failed") and the line, each followed by a NUL byte.
#pragma once

#include "cid/call_log.h"

#include <optional>
#include <string>
#include <string_view>

namespace qd::shell {

struct InstanceReply {
    bool ok = false;
    std::string message;
    bool operator==(const InstanceReply&) const = default;
};

std::string encodeReply(const InstanceReply& reply);
// std::nullopt for bytes that are no reply.
std::optional<InstanceReply> decodeReply(std::string_view bytes);

// The reply to a call: failure says why the call could not be handed to the
// call pipeline at all (caller ID off, the call log could not be written);
// otherwise the pipeline's result tells. Only a stored (or already stored)
// call is ok.
InstanceReply callReply(std::string_view number, cid::CallOutcome::Result result,
                        std::string_view lookupError, std::string_view failure);

}  // namespace qd::shell
