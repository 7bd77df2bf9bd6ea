// Everything of the kit at once.
#pragma once

#include "kit/FbxAlloc.h"
#include "kit/FbxArray.h"
#include "kit/FbxClassId.h"
#include "kit/FbxCollection.h"
#include "kit/FbxDataType.h"
#include "kit/FbxDocument.h"
#include "kit/FbxDocumentInfo.h"
#include "kit/FbxImplementation.h"
#include "kit/FbxManager.h"
#include "kit/FbxObject.h"
#include "kit/FbxProperty.h"
#include "kit/FbxStatus.h"
#include "kit/FbxString.h"
