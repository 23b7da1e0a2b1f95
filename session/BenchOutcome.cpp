/*
 * Picks the most serious outcome of several radios and writes the matching order of exit codes
 * into the help. Both take their ranks from the outcome table, so they agree.
 * WithSeveralRadiosExitOrder puts that list in place of "%1", and Filled wraps the paragraph
 * again.
 */
#include "session/BenchOutcome.h"

#include <algorithm>
#include <set>

namespace {

// The help's paragraphs are filled to this many columns.
constexpr size_t HelpWidth = 78;

// Counts characters and not bytes: UTF-8 continuation bytes (10xxxxxx) are passed over, so "é"
// counts as 1.
size_t Columns(const std::string& utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Filled(const std::string& paragraph) {
    std::string filled;
    std::string line;
    size_t start = 0;
    while (start < paragraph.size()) {
        size_t end = paragraph.find_first_of(" \n", start);
        if (end == std::string::npos)
            end = paragraph.size();
        const std::string word = paragraph.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        // The 1 is the space before the word; a word wider than HelpWidth stands uncut on its own
        // line.
        if (!line.empty() && Columns(line) + 1 + Columns(word) > HelpWidth) {
            filled += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return filled + line;
}

} // namespace

int SeverityRank(TSessionOutcome outcome) {
    return OutcomeRow(outcome).Rank;
}

TSessionOutcome MostSeriousOutcome(const std::vector<TSessionOutcome>& outcomes) {
    // An empty list gives success, and among equal ranks the first outcome stays.
    TSessionOutcome worst = soSuccess;
    for (TSessionOutcome outcome : outcomes)
        if (SeverityRank(outcome) < SeverityRank(worst))
            worst = outcome;
    return worst;
}

std::string SeveralRadiosExitOrder() {
    std::vector<const TOutcomeRow*> ranked;
    for (const TOutcomeRow& row : OutcomeTable())
        ranked.push_back(&row);
    std::sort(ranked.begin(), ranked.end(),
              [](const TOutcomeRow* a, const TOutcomeRow* b) { return a->Rank < b->Rank; });
    std::string order;
    std::set<int> said;
    for (const TOutcomeRow* row : ranked) {
        if (row->ExitCode == ecSuccess || row->Scope == osCommand)
            continue;
        // Several outcomes can share a code; it is listed once, at its most serious rank.
        if (said.insert(row->ExitCode).second)
            order += (order.empty() ? "" : ", ") + std::to_string(row->ExitCode);
    }
    return order;
}

std::string WithSeveralRadiosExitOrder(const std::string& description) {
    const size_t at = description.find("%1");
    if (at == std::string::npos)
        return description;
    size_t begin = description.rfind("\n\n", at);
    begin = begin == std::string::npos ? 0 : begin + 2;
    size_t end = description.find("\n\n", at);
    if (end == std::string::npos)
        end = description.size();
    std::string paragraph = description.substr(begin, end - begin);
    // `at` counts from the start of the description, so `begin` is taken off.
    paragraph.replace(at - begin, 2, SeveralRadiosExitOrder());
    return description.substr(0, begin) + Filled(paragraph) + description.substr(end);
}
