#pragma once
#include <QJsonObject>

// One result object on standard output, indented, for scripts.
void PrintJson(const QJsonObject& object);
