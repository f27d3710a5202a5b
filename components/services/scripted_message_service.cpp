/*
 * Records each request, then answers from the front of the queue; an empty queue counts as
 * unanswered and gives the buttons' dismiss answer.
 */
#include "components/services/scripted_message_service.h"

namespace tessary {

TMsgResult TScriptedMessageService::Show(const TMessageRequest &Request)
{
    fShown.push_back(Request);
    if (fAnswers.empty()) {
        ++fUnanswered;
        return DismissAnswer(Request.Buttons);
    }
    const TMsgResult result = fAnswers.front();
    fAnswers.pop_front();
    return result;
}

void TScriptedMessageService::Clear()
{
    fAnswers.clear();
    fShown.clear();
    fUnanswered = 0;
}

} // namespace tessary
