#include "fbxformat/common/Shared.h"
