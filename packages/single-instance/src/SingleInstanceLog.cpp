/*
 * Defines the "single-instance" logging category through which lock failures are warned.
 */
#include "SingleInstanceLog.h"

Q_LOGGING_CATEGORY(lcSingleInstance, "single-instance")
