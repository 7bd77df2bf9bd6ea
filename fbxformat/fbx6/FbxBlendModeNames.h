// Texture blend modes by the names FBX 6 layer elements carry ("Screen\t"
// and "Hardlight\t" end in a TAB byte, and only so are they modes 12 and
// 17). Layered textures store the same codes as numbers.
#pragma once

// The mode of an exactly matching name (case and TAB included); 5
// ("Normal") for any other text or none.
int BlendModeFromName(const char* pName);
// The name of a mode 0 to 31; "Normal" for any other code.
const char* BlendModeName(int pMode);
