#include "platform/TransferObserver.h"

#include "texts/PlatformTexts.h"

std::string StepText(const TStepEvent& event) {
    return StepText(event, nullptr);
}

std::string StepText(const TStepEvent& event, const TTextTranslator& translate) {
    const std::string text = ComposeText(event.Text, translate);
    if (event.Step != tsBox)
        return text;
    return ComposeText(Text(otBoxLine, {ComposeText(event.Caption, translate), text}), translate);
}
