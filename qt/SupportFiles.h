#pragma once
#include <QString>
#include <cstdint>

class TSettings;

// Where the update log and the wire trace are kept: Brantwick in the user's
// data folder, ~/.local/share/Brantwick unless XDG_DATA_HOME says otherwise.
QString SupportFilesDirectory();

// The trace of every frame on the wire, for support: only when the settings
// hold Support/WireTrace=true.
bool WireTraceWanted(const TSettings& settings);
QString WireTracePath();
// A whole update of a large set is about 11 MB in hex: one file keeps it all.
inline constexpr uint64_t WireTraceMaxBytes = 16 << 20;
