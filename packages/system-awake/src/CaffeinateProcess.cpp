#include "CaffeinateProcess.h"

CaffeinateProcess::~CaffeinateProcess() = default;
