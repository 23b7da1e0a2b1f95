#pragma once
#include <QJsonObject>
#include <cstdio>

// One result object on `out`, indented, for scripts.
void PrintJson(const QJsonObject& object, std::FILE* out = stdout);
