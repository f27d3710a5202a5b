// A message service for tests: it records every box it is asked to show and answers from a
// queue the test fills beforehand.
#pragma once

#include "components/services/message_service.h"

#include <deque>
#include <vector>

namespace tessary {

class TScriptedMessageService final : public TMessageService
{
public:
    // Queues the answer for the next box. An answer the box's buttons cannot give (Yes for
    // an OK box) is still returned: the test asked for it.
    void Answer(TMsgResult Result) { fAnswers.push_back(Result); }

    TMsgResult Show(const TMessageRequest &Request) override;

    const std::vector<TMessageRequest> &Shown() const { return fShown; }
    // Boxes that found the queue empty; they were given the dismiss answer.
    int Unanswered() const { return fUnanswered; }
    int Pending() const { return static_cast<int>(fAnswers.size()); }
    void Clear();

private:
    std::deque<TMsgResult> fAnswers;
    std::vector<TMessageRequest> fShown;
    int fUnanswered = 0;
};

} // namespace tessary
