#pragma once
#include "texts/OperatorTexts.h"

// The texts the bench says of a radio's own process when its result does not
// stand. Their English is in MultiradioTexts.cpp.

// How a process ended without a result, and how its ending disagreed
extern const TTextDefinition otBenchEndedWithoutResult;
extern const TTextDefinition otBenchExitCode;
extern const TTextDefinition otBenchKilledOrCrashed;
extern const TTextDefinition otBenchNotStarted;
extern const TTextDefinition otBenchExitDisagrees;

// A process of another build, and one killed after its grace
extern const TTextDefinition otBenchOtherProtocol;
extern const TTextDefinition otBenchKilledUnfinished;
extern const TTextDefinition otBenchKilledPastErase;

TTextTable MultiradioTexts();
