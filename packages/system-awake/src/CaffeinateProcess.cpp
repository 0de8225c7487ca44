/*
 * Default failureMessage: an empty reason for implementations reporting none.
 */
#include "CaffeinateProcess.h"

CaffeinateProcess::~CaffeinateProcess() = default;

QString CaffeinateProcess::failureMessage() const
{
    return {};
}
