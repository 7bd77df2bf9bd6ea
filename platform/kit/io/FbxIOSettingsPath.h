// Paths of the option tree that code outside the readers and writers names.
#pragma once

// The root's name stands by itself: none of the paths below begins with it.
inline constexpr const char* IOSROOT = "IOSRoot";

// Import paths have a FileFormat level between AdvOptGrp and Fbx, which the export paths lack.
// Swapping the first word of a path therefore doesn't give its counterpart in the other direction.
inline constexpr const char* IMP_FBX_MATERIAL = "Import|AdvOptGrp|FileFormat|Fbx|Material";
inline constexpr const char* IMP_FBX_TEXTURE = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
inline constexpr const char* IMP_FBX_ANIMATION = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
inline constexpr const char* IMP_FBX_GLOBAL_SETTINGS = "Import|AdvOptGrp|FileFormat|Fbx|Global_Settings";
inline constexpr const char* IMP_FBX_EXTRACT_EMBEDDED_DATA = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
// A string option, unlike a switch: the importer reads it to answer GetActiveAnimStackName.
inline constexpr const char* IMP_FBX_CURRENT_TAKE_NAME = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

inline constexpr const char* EXP_FBX_MATERIAL = "Export|AdvOptGrp|Fbx|Material";
inline constexpr const char* EXP_FBX_TEXTURE = "Export|AdvOptGrp|Fbx|Texture";
// The last part is in capitals, unlike its neighbours.
inline constexpr const char* EXP_FBX_EMBEDDED = "Export|AdvOptGrp|Fbx|EMBEDDED";
inline constexpr const char* EXP_FBX_ANIMATION = "Export|AdvOptGrp|Fbx|Animation";
inline constexpr const char* EXP_FBX_GLOBAL_SETTINGS = "Export|AdvOptGrp|Fbx|Global_Settings";

// The groups under which each format's filler adds its options.
inline constexpr const char* IMP_FILEFORMAT_GROUP = "Import|AdvOptGrp|FileFormat";
inline constexpr const char* EXP_ADVOPT_GROUP = "Export|AdvOptGrp";

inline constexpr const char* IMP_CACHE_SIZE = "Import|AdvOptGrp|Cache|CacheSize";
inline constexpr const char* EXP_CACHE_SIZE = "Export|AdvOptGrp|Cache|CacheSize";
inline constexpr const char* IMP_EXTRACT_FOLDER = "Import|IncludeGrp|EmbedTexture|ExtractFolder";
// This option sits under IncludeGrp and is separate from IMP_FBX_ANIMATION, which is under the Fbx
// group, so setting one path doesn't name the other.
inline constexpr const char* IMP_ANIMATION = "Import|IncludeGrp|Animation";
