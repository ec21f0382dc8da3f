#include "device/rewrite/OutcomeTexts.h"

#include "device/texts/CoreTexts.h"

#include <algorithm>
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
    }
    return {nullptr, "", ""};
}

} // namespace

OutcomeTexts OutcomeTexts::Of(const FlowResult& result) {
    OutcomeTexts texts = Told(result);
    texts.DetailsLine = texts.Failed && texts.ReportLine != ReturnTexts::FailedLine
                            ? std::string(ReturnTexts::FailedLine) + ": " + texts.ReportLine
                            : texts.ReportLine;
    return texts;
}

OutcomeTexts OutcomeTexts::Told(const FlowResult& result) {
    OutcomeTexts texts;
    texts.Failed = result.Failed();
    const std::vector<std::string>& messages = result.Outcome.Messages;
    if (!result.Outcome.Rewritten()) {
        texts.JournalLine = std::string(StationTexts::Error) + Joined(messages, " ");
        texts.ReportLine = messages.empty() ? ReturnTexts::FailedLine : Joined(messages, " ");
        return texts;
    }
    const VerdictTexts verdict = TextsOf(result.Verdict);
    if (verdict.Message != nullptr)
        texts.Message = verdict.Message;
    if (texts.Failed) {
        // Some counterfeits keep written words only until they are reset.
        texts.JournalLine = std::string(StationTexts::Error) + verdict.JournalLine;
        std::vector<std::string> said = messages;
        said.emplace_back(verdict.ReportLine);
        texts.ReportLine = Joined(said, " ");
        return texts;
    }
    texts.JournalLine = verdict.JournalLine;
    // What came of the port cycle says whether the fix took effect; a
    // rewrite that succeeded can still have asked for a replug.
    std::vector<std::string> said{verdict.ReportLine};
    for (const std::string& m : messages)
        if (std::find(said.begin(), said.end(), m) == said.end())
            said.push_back(m);
    texts.ReportLine = Joined(said, ". ");
    return texts;
}
