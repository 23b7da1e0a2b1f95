#pragma once
#include <QString>
#include <string>

#include "link/Comm.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"

// The real port component on a pseudo-terminal, opened as the window's opener
// does: framed, 19200, then the rate change to 115200. Needs a QCoreApplication.
class TPtyLink {
  public:
    explicit TPtyLink(const std::string& device) {
        InitCommLink(link, pump);
        port.SetPort({device, device, {}});
        std::string error;
        opened = OpenLink(link, port, error);
        if (!opened)
            return;
        SetActive(link, true);
        SetLinkMode(link, lmFramed);
        SetLinkBaud(link, 19200);
        SendBaudChange(link, 115200);
    }
    // What the end of an update does.
    ~TPtyLink() {
        SetActive(link, false);
        CloseLink(link);
    }
    TPtyLink(const TPtyLink&) = delete;
    TPtyLink& operator=(const TPtyLink&) = delete;

    TQtPortComponent port;
    TQtMessagePump pump;
    TCommLink link;
    bool opened = false;
};
