#pragma once
// Run control and the main window as the remote server sees them, for the
// server's tests, its benchmark and its fuzz target: which controls are
// enabled for which levels, what was asked and pressed, the banner and the
// speed the rotor is at.
#include "run/RemoteControls.h"
#include "run/RemoteQueries.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class TFakeRemote : public TRemoteQueries, public TRemoteControls
{
public:
    const TRunState &RunState() const override { return State; }
    bool IsAtSpeed(int rpm) const override
    {
        SpeedsAsked.push_back(rpm);
        return AnySpeed || rpm == AtSpeed;
    }
    bool IsControlEnabled(TControl control, int accessId) const override
    {
        Asked.push_back({control, accessId});
        const auto it = Enabled.find(control);
        return it != Enabled.end() && accessId >= it->second;
    }
    bool TakesValue(TControl, double value) const override { return value >= 0 && value <= MaxValue; }
    void PressControl(TControl control, std::optional<double> value) override
    {
        Pressed.push_back(control);
        Values.push_back(value);
        if (OnPress)
            OnPress(control);
    }
    QString RunBannerText() override { return Banner; }

    // Every control enabled from that access level up.
    void EnableAll(int fromLevel)
    {
        for (TControl control : Controls)
            Enabled[control] = fromLevel;
    }

    TRunState State;
    // A control is enabled for access levels from the given one up.
    std::map<TControl, int> Enabled;
    mutable std::vector<std::pair<TControl, int>> Asked;
    std::vector<TControl> Pressed;
    std::vector<std::optional<double>> Values; // sent with each press
    double MaxValue = 50000;
    std::function<void(TControl)> OnPress;
    QString Banner;
    int AtSpeed = -2;
    bool AnySpeed = false;
    mutable std::vector<int> SpeedsAsked;
};
