// The one way the program asks the user something or tells him something: a title, a text,
// an icon and a fixed set of buttons. The widget side installs a service that shows real
// boxes; tests install a scripted one, so no code path needs a screen to be exercised.
#pragma once

#include <QString>

namespace tessary {

enum class TMsgIcon { Warning, Error, Information, Confirmation };
enum class TMsgButtons { OK, YesNo, YesNoCancel };
enum class TMsgResult { OK, Yes, No, Cancel };

struct TMessageRequest {
    QString Title; // may be empty
    QString Text;
    TMsgIcon Icon = TMsgIcon::Information;
    TMsgButtons Buttons = TMsgButtons::OK;
};

class TMessageService
{
public:
    virtual ~TMessageService() = default;
    // Shows the box and returns the button the user chose. A box closed without a choice
    // (Esc, window close) answers Cancel for Yes/No/Cancel, No for Yes/No and OK for OK.
    virtual TMsgResult Show(const TMessageRequest &Request) = 0;
};

// The answer a box gives when it is closed without a choice.
TMsgResult DismissAnswer(TMsgButtons Buttons);

// The service in use. Until one is installed, a service that shows nothing, logs the box
// with qWarning and gives the dismiss answer.
TMessageService &CurrentMessageService();
// Installs Service (not owned; nullptr restores the silent one) and returns the previous one.
TMessageService *SetMessageService(TMessageService *Service);

// Installs a service for the lifetime of the scope and restores the previous one after.
class TMessageServiceScope
{
public:
    explicit TMessageServiceScope(TMessageService &Service) : fPrevious(SetMessageService(&Service)) {}
    ~TMessageServiceScope() { SetMessageService(fPrevious); }
    TMessageServiceScope(const TMessageServiceScope &) = delete;
    TMessageServiceScope &operator=(const TMessageServiceScope &) = delete;

private:
    TMessageService *fPrevious;
};

// Shorthand for CurrentMessageService().Show(...).
TMsgResult ShowMessageBox(const QString &Title, const QString &Text, TMsgIcon Icon,
                          TMsgButtons Buttons = TMsgButtons::OK);

} // namespace tessary
