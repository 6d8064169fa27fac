/*
 * Points TZ at the default zone file, keeping any value already set.
 */
#include "epub/LocalTimeZone.h"

#include <cstdlib>

void PinLocalTimeZone()
{
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
}
