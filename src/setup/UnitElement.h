#pragma once
// The element of a measured value in the cell and channel files:
// <name units="...">value</name>, the value with 15 significant digits.
#include "core/Utility.h"

inline QString UnitElement(const QString &name, const QString &units, double value)
{
    return Utility::XMLElementWithAttributes(name, Utility::XMLAttributeText(QStringLiteral("units"), units),
                                             QString::number(value, 'g', 15));
}
