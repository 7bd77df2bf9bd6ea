// Everything of the kit at once.
#pragma once

#include "kit/FbxAMatrix.h"
#include "kit/FbxAlloc.h"
#include "kit/FbxArray.h"
#include "kit/FbxClassId.h"
#include "kit/FbxEuler.h"
#include "kit/FbxManager.h"
#include "kit/FbxMatrix.h"
#include "kit/FbxObject.h"
#include "kit/FbxQuaternion.h"
#include "kit/FbxStatus.h"
#include "kit/FbxString.h"
#include "kit/FbxTime.h"
#include "kit/FbxVector4.h"
