// The message service on screen: a QMessageBox over the active window.
#pragma once

#include "components/services/message_service.h"

namespace tessary {

class TQtMessageService final : public TMessageService
{
public:
    TMsgResult Show(const TMessageRequest &Request) override;
};

} // namespace tessary
