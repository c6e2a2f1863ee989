#pragma once

class ADSetting;

// Stand-in for what the optics read of the drive model and of the rotor
// set-up until those classes are in the program: the optics-vacuum flag, the
// machine-started flag and a cell's current fluorescence settings item. The
// program installs one that reaches Machine and RotorData; with none
// installed the vacuum counts as not good and the machine as stopped.
class TOpticsStandIn
{
public:
    virtual ~TOpticsStandIn() = default;
    // The drive model's optics-vacuum flag (set below 175, cleared above 200).
    virtual bool OpticsVacuumOK() { return false; }
    // The drive model's machine-started flag.
    virtual bool MachineStarted() { return false; }
    // The current fluorescence settings item of a rotor cell, or none.
    virtual ADSetting *CellSettings(int /*cell*/) { return nullptr; }
};

extern TOpticsStandIn *OpticsStandIn;

// Installs a stand-in for the life of a scope (tests).
class TOpticsStandInScope
{
public:
    explicit TOpticsStandInScope(TOpticsStandIn *standIn) : FPrevious(OpticsStandIn) { OpticsStandIn = standIn; }
    ~TOpticsStandInScope() { OpticsStandIn = FPrevious; }

private:
    TOpticsStandIn *FPrevious;
};
