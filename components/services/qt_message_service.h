// The message service on screen: a QMessageBox over the top modal dialog, or else over the
// active window.
#pragma once

#include "components/services/message_service.h"

class QWidget;

namespace tessary {

// The window a box belongs to: the top modal dialog when one shows, else the active window.
QWidget *MessageBoxOwner();

class TQtMessageService final : public TMessageService
{
public:
    TMsgResult Show(const TMessageRequest &Request) override;
};

} // namespace tessary
