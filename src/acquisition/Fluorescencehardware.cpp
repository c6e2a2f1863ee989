/*
 * Creates the detector before the laser and hands both this object as their owner.
 */
#include "acquisition/Fluorescencehardware.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"

TFluorescenceHardware::TFluorescenceHardware(QObject *owner, int system, TXLStatusBar *status) : QObject(owner)
{
    Detector = new TLightDetector(this, system, status);
    Laser = new TFloLaser(this, status);
}
