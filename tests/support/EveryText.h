#pragma once
#include <vector>

#include "cli/CliTexts.h"
#include "multiradio/MultiradioTexts.h"
#include "qt/TextRegistry.h"
#include "report/ReportTexts.h"

// Every text of the program: the session's layers, the bench's, the report's
// and the command line's. Links brantwick_multiradio, brantwick_report and
// brantwick_cli_texts.
inline std::vector<TTextTable> EveryTextTable() {
    const std::span<const TTextTable> session = SessionTextTables();
    std::vector<TTextTable> tables(session.begin(), session.end());
    tables.push_back(MultiradioTexts());
    tables.push_back(ReportTexts());
    tables.push_back(CliTexts());
    return tables;
}

// The texts of their own: without otNone and otVerbatim.
inline std::vector<const TTextDefinition*> EveryOwnText() {
    std::vector<const TTextDefinition*> texts;
    for (const TTextTable& table : EveryTextTable())
        for (const TTextDefinition* text : table)
            if (text != &otNone && text != &otVerbatim)
                texts.push_back(text);
    return texts;
}
