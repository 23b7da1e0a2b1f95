#pragma once
#include <QString>

// `depot init`: the depot's schema and roles, made or migrated as its owner
// at `uri`; ecOtherFailure, with why on standard error, when it cannot be.
int RunDepotInit(const QString& uri);
