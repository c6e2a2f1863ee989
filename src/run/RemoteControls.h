#pragma once
#include <QString>

// What the remote server asks of the main window, as only the window knows
// it: the run banner as shown. The window hands itself to
// TSimpleZEVSocket::SetControls.
class TRemoteControls
{
public:
    virtual ~TRemoteControls() = default;
    // The text of the run banner ExpInProgTxt while it is shown, else empty.
    virtual QString RunBannerText() = 0;
};
