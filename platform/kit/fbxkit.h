// Everything of the kit at once.
#pragma once

#include "kit/FbxAlloc.h"
#include "kit/FbxArray.h"
#include "kit/FbxClassId.h"
#include "kit/FbxManager.h"
#include "kit/FbxObject.h"
#include "kit/FbxStatus.h"
#include "kit/FbxString.h"
