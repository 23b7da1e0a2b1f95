/*
 * Joins the text tables of the layers into one list and finds a text in it by name.
 */
#include "qt/TextRegistry.h"

#include "download/DownloadTexts.h"
#include "dsp/DspTexts.h"
#include "history/HistoryTexts.h"
#include "images/ImageTexts.h"
#include "link/LinkTexts.h"
#include "passwords/PasswordTexts.h"
#include "qt/QtTexts.h"
#include "session/SessionTexts.h"
#include "settingsfile/SettingsFileTexts.h"
#include "texts/PlatformTexts.h"

std::span<const TTextTable> SessionTextTables() {
    // Static, because the returned span only points at this array; it is filled once, on the first
    // call.
    static const TTextTable tables[] = {
        OperatorTexts(), PlatformTexts(), ImageTexts(),    LinkTexts(),
        DownloadTexts(), DspTexts(),      PasswordTexts(), SettingsFileTexts(),
        SessionTexts(),  HistoryTexts(),  QtTexts()};
    return tables;
}

const TTextDefinition* SessionTextNamed(std::string_view name) {
    return FindText(SessionTextTables(), name);
}
