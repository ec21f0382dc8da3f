#include "device/rewrite/OutcomeTexts.h"

#include "device/texts/CoreTexts.h"

#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

struct VerdictTexts {
    const char* Message;
    const char* JournalLine;
    const char* ReportLine;
};

// Each verdict on a rewrite read back as written, in its three places.
VerdictTexts TextsOf(ReturnVerdict verdict) {
    switch (verdict) {
    case ReturnVerdict::InOrder:
        return {nullptr, StationTexts::RewrittenInOrder, ReturnTexts::InOrderLine};
    case ReturnVerdict::OldSettings:
        return {ReturnTexts::OldSettings, ReturnTexts::OldSettings, ReturnTexts::OldSettings};
    case ReturnVerdict::NotBack:
        return {ReturnTexts::NotBack, ReturnTexts::NotBackLine, ReturnTexts::NotBackLine};
    case ReturnVerdict::NotApplied:
        return {ReturnTexts::NotApplied, ReturnTexts::NotAppliedLine, ReturnTexts::NotAppliedLine};
    case ReturnVerdict::Replaced:
        return {ReturnTexts::Replaced, ReturnTexts::ReplacedLine, ReturnTexts::ReplacedLine};
    case ReturnVerdict::Indistinct:
        return {ReturnTexts::Indistinct, ReturnTexts::IndistinctLine, ReturnTexts::IndistinctLine};
    case ReturnVerdict::ErasedAgain:
        return {ReturnTexts::ErasedAgain, ReturnTexts::ErasedAgain, ReturnTexts::ErasedAgain};
    }
    return {nullptr, "", ""};
}

} // namespace

OutcomeTexts OutcomeTexts::Of(const FlowResult& result) {
    OutcomeTexts texts;
    texts.Failed = result.Failed();
    const std::vector<std::string>& messages = result.Outcome.Messages;
    if (!result.Outcome.Rewritten()) {
        texts.JournalLine = std::string(StationTexts::Error) + Joined(messages, " ");
        texts.ReportLine = messages.empty() ? ReturnTexts::FailedLine : Joined(messages, " ");
    } else {
        const VerdictTexts verdict = TextsOf(result.Verdict);
        if (verdict.Message != nullptr)
            texts.Message = verdict.Message;
        // A rewritten device's messages are its requests to the user.
        std::vector<std::string> said;
        if (texts.Failed) {
            // Some counterfeits keep written words only until they are reset.
            texts.JournalLine = std::string(StationTexts::Error) + verdict.JournalLine;
            said = messages;
            said.emplace_back(verdict.ReportLine);
            texts.ReportLine = Joined(said, " ");
        } else {
            // What came of the port cycle says whether the fix took effect;
            // a rewrite that succeeded can still have asked for a replug.
            texts.JournalLine = verdict.JournalLine;
            said.emplace_back(verdict.ReportLine);
            said.insert(said.end(), messages.begin(), messages.end());
            texts.ReportLine = Joined(said, ". ");
        }
    }
    // Each failure says that it is one: it is told once.
    texts.DetailsLine = texts.ReportLine;
    return texts;
}
