#include "acquisition/OpticsStandIn.h"

TOpticsStandIn *OpticsStandIn = nullptr;
