/*
 * Out-of-line virtual destructor of the launcher interface.
 */
#include "CaffeinateLaunching.h"

CaffeinateLaunching::~CaffeinateLaunching() = default;
