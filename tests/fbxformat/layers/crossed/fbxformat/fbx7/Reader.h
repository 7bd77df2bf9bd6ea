#include "fbxformat/fbx6/Other.h"
