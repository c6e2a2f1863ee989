#include "acquisition/Fluorescencehardware.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Lightdetector.h"

TFluorescenceHardware::TFluorescenceHardware(QObject *owner, int system) : QObject(owner)
{
    Detector = new TLightDetector(this, system);
    Laser = new TFloLaser(this);
}
