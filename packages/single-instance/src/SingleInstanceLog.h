#pragma once

#include <QLoggingCategory>

// Messages of the single-instance machinery; warnings reach stderr (or the journal).
Q_DECLARE_LOGGING_CATEGORY(lcSingleInstance)
