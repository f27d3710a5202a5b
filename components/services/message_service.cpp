/*
 * Keeps one global pointer to the installed message service. While it is null, calls go to a
 * silent service that logs the box with qWarning and returns the dismiss answer, so ShowMessageBox
 * always has a service to call.
 */
#include "components/services/message_service.h"

#include <QtGlobal>

namespace tessary {

namespace {

class TSilentMessageService final : public TMessageService
{
public:
    TMsgResult Show(const TMessageRequest &Request) override
    {
        qWarning("Message box without a message service: %s: %s", qUtf8Printable(Request.Title),
                 qUtf8Printable(Request.Text));
        return DismissAnswer(Request.Buttons);
    }
};

TSilentMessageService gSilentService;
TMessageService *gService = nullptr;

} // namespace

TMsgResult DismissAnswer(TMsgButtons Buttons)
{
    // Each button set maps to the answer its box gives on Esc: Cancel where there is one, else No,
    // else OK.
    switch (Buttons) {
    case TMsgButtons::YesNoCancel:
        return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return TMsgResult::No;
    case TMsgButtons::OK:
        break;
    }
    return TMsgResult::OK;
}

TMessageService &CurrentMessageService()
{
    return gService ? *gService : gSilentService;
}

TMessageService *SetMessageService(TMessageService *Service)
{
    TMessageService *previous = gService;
    gService = Service;
    return previous;
}

TMsgResult ShowMessageBox(const QString &Title, const QString &Text, TMsgIcon Icon, TMsgButtons Buttons)
{
    return CurrentMessageService().Show(TMessageRequest{Title, Text, Icon, Buttons});
}

} // namespace tessary
